#include "store/Transaction.h"

#include "core/Errors.h"
#include "store/Database.h"

namespace {
// A lost connection took the transaction with it: a new one only for the
// rollback would wait on a server that may be gone.
void rollBack(Database& db) {
    if (!db.isOpen()) return;
    try {
        db.execute(db.dialect().transactionTexts().rollback);
    } catch (const std::exception&) {
        // The first error is the one worth showing.
    }
}
}  // namespace

void inTransaction(Database& db, const std::function<void()>& work) {
    db.ensureOpen();
    const TransactionTexts& t = db.dialect().transactionTexts();
    db.executeKept(t.begin);
    try {
        work();
        db.executeKept(t.commit);
    } catch (...) {
        rollBack(db);
        throw;
    }
}

void inRolledBackTransaction(Database& db, const std::function<void()>& work) {
    db.ensureOpen();
    db.executeKept(db.dialect().transactionTexts().begin);
    try {
        work();
    } catch (...) {
        rollBack(db);
        throw;
    }
    rollBack(db);
}

std::optional<QString> tryInSavepoint(Database& db, const QString& name,
                                      const std::function<void()>& work) {
    const TransactionTexts& t = db.dialect().transactionTexts();
    db.executeKept(t.savepoint.arg(name));
    try {
        work();
    } catch (const std::exception& e) {
        // With the connection the transaction is gone, and the undo on a new
        // one would only say the savepoint is unknown.
        if (!db.isOpen()) throw;
        for (const QString& sql : t.rollbackToSavepoint) db.execute(sql.arg(name));
        return errorText(e);
    }
    if (!t.releaseSavepoint.isEmpty()) db.executeKept(t.releaseSavepoint.arg(name));
    return std::nullopt;
}
