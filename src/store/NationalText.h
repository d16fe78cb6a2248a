#pragma once

#include <QString>
#include <QVariantList>

// Qt's ODBC driver binds a string as Unicode only where the driver says it
// converts to it, and FreeTDS does not say so: a string then goes up as
// VARCHAR in the server's code page, and a Turkish or Cyrillic letter the
// collation lacks fails the statement. Each string value is sent instead as
// its UTF-16 bytes, which the statement turns into NVARCHAR on the server.
struct NationalText {
    QString sql;
    QVariantList values;
};

// `sql` with every '?' outside quotes and brackets whose value is a string
// wrapped in a conversion to NVARCHAR, and those values as UTF-16LE bytes
// (NULL stays NULL).
NationalText asNationalText(const QString& sql, const QVariantList& values);
