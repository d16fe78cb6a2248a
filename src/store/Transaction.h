#pragma once

#include <QString>
#include <functional>
#include <optional>

class Database;

// Runs `work` as one transaction: committed when it returns; rolled back when
// it or the commit raises, and that error passed on.
void inTransaction(Database& db, const std::function<void()>& work);

// Runs `work` in a transaction that is always rolled back: a preview of what
// a statement would do, leaving the database as it was. Raises `work`'s error.
void inRolledBackTransaction(Database& db, const std::function<void()>& work);

// Inside an open transaction, runs `work` in a savepoint called `name`. When
// it raises, only its own writes are undone and its error text is returned;
// the transaction goes on. When the connection was lost with it, or the undo
// fails as well, the transaction is lost and that raises.
std::optional<QString> tryInSavepoint(Database& db, const QString& name,
                                      const std::function<void()>& work);
