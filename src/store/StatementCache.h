#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Prepared statements of one connection by their text, so the statements run
// for every message (the answer columns, the mark, the log row, the poll's
// update) are prepared once. The owner finishes a query after each run, so
// none holds a read lock.
class StatementCache {
public:
    // The prepared statement for `sql`, prepared on first use; nullptr with
    // `error` set when the driver refuses it.
    QSqlQuery* prepared(const QSqlDatabase& db, const QString& sql, QSqlError& error);
    // A statement whose run failed is prepared anew next time.
    void forget(const QString& sql) { queries_.remove(sql); }
    // Before the connection closes or is opened again.
    void clear() { queries_.clear(); }

private:
    // Statements built from changing column lists could grow it without end.
    static constexpr qsizetype kLimit = 64;
    QHash<QString, QSqlQuery> queries_;
};
