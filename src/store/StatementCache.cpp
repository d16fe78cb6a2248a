/*
 * Prepares a statement once for each text and returns the cached query on later calls, with its
 * time limit already set.
 */
#include "store/StatementCache.h"

#include <QSqlError>

#include "store/ConnectionString.h"
#include "store/DriverDetails.h"

QSqlQuery* StatementCache::prepared(const QSqlDatabase& db, const QString& sql, QSqlError& error) {
    if (const auto it = queries_.find(sql); it != queries_.end()) return &it.value();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        error = query.lastError();
        return nullptr;
    }
    limitStatementTime(db, query, kOdbcQueryTimeoutSeconds);
    // Reaching the limit empties the whole cache at once, so a pointer returned earlier is not to
    // be kept past the next call.
    if (queries_.size() >= kLimit) queries_.clear();
    return &queries_.insert(sql, std::move(query)).value();
}
