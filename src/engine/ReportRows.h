#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class DataModule;
struct ReportSource;

// The message rows a delivery report tallies, read one at a time.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    // The next row; false at the end. Raises when the read fails or is
    // cancelled, so a read cut short never passes for the whole.
    virtual bool next() = 0;
    virtual int status() const = 0;
    // As the ledger writes it.
    virtual QString key() const = 0;
    // The key when it is a whole number (its text then is its digits).
    virtual std::optional<qint64> numericKey() const { return std::nullopt; }
    // The day of its date column.
    virtual QDate rowDay() const = 0;
    // The day of its latest LOG row of the send; invalid when it has none.
    virtual QDate logDay() const = 0;
    virtual QString result() const = 0;
    virtual int parts(bool turkishShift) const = 0;
};

// The rows dated on or after `since`. On SQLite through Qt's driver they are
// read through SQLite's own interface, merged with LOG in key order where
// the key is the table's rowid; elsewhere by one query that joins LOG.
std::unique_ptr<ReportRows> readReportRows(DataModule& fdm, const ReportSource& source,
                                           const QDate& since);

// The day of a date column read back: a date-time from SQL Server, ISO text
// from SQLite, or the text a LOG row is written with ("MM.dd.yyyy", or
// "yyyyMMdd" on a SQL Server LOG whose date column is text).
QDate reportDayOf(const QVariant& value);
