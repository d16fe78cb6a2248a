#pragma once

#include <QByteArray>
#include <QString>

// The charset parameter of a Content-Type value, lower case; empty when none.
QByteArray charsetOf(const QByteArray& contentType);

// Decodes an answer body by the charset it names; without one (or with one we
// cannot decode), as UTF-8 when that is valid, otherwise as Windows-1254.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);
