#pragma once

#include <QDate>
#include <QString>

class FDM;

// "'mm.dd.yyyy'": the date as the log row's TARIH literal; the time is dropped.
QString QuoteSqlDate(const QDate& date);
// The same text without the quotes, as it is bound to the statement.
QString sqlDateText(const QDate& date);

// Marks the message list's current row sent: by statement on the status-update
// table plus one LOG row, or in place when that setting is empty. A failing
// LOG insert is shown to the operator and does not stop the row.
void markRowSent(FDM& fdm);
