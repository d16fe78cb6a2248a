#include "store/StatementCache.h"

#include <QSqlError>

QSqlQuery* StatementCache::prepared(const QSqlDatabase& db, const QString& sql, QSqlError& error) {
    if (const auto it = queries_.find(sql); it != queries_.end()) return &it.value();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        error = query.lastError();
        return nullptr;
    }
    if (queries_.size() >= kLimit) queries_.clear();
    return &queries_.insert(sql, std::move(query)).value();
}
