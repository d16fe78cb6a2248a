#pragma once

#include <QDate>
#include <QString>
#include <functional>

class DataModule;
struct StepAnswer;

// "'mm.dd.yyyy'": the date as the log row's TARIH literal; the time is dropped.
QString QuoteSqlDate(const QDate& date);
// The same text without the quotes, as it is bound to the statement.
QString sqlDateText(const QDate& date);

// Raises unless the current settings can mark a row: every name the marking
// uses is an identifier, and the database takes the marking write now (the
// statement is tried on no row and rolled back).
void checkMarkingReady(DataModule& fdm);

// Writes what the provider answered onto the message list's current row and
// marks it sent, all in one transaction: by statement on the status-update
// table plus one LOG row, or in place when that setting is empty. Raises when
// anything but the LOG row fails, a write that changes no row included; the
// transaction is then rolled back and the row may stay in edit state for the
// caller to cancel. A failing LOG insert is undone alone, shown to the
// operator, and does not stop the row.
// `alsoInTransaction` runs in the same transaction (the ledger entry's end).
void storeAndMark(DataModule& fdm, const StepAnswer& answer, const QString& rowId,
                  const std::function<void()>& alsoInTransaction = {});
