#pragma once

#include <QString>

#include "store/LeaseLock.h"

class Database;

// One dispatcher per message table: two that send from one table would send
// every row twice. On SQLite an exclusive lock on a file beside the database
// (it names the holder's host and process); on SQL Server an application lock
// owned by the session. Either goes with the process or session that held it,
// so a dispatcher that dies frees the table for another. Any other database
// gets a lease row that expires (LeaseLock).
class DispatcherLock {
public:
    explicit DispatcherLock(Database& db) : db_(db), lease_(db) {}
    ~DispatcherLock();
    DispatcherLock(const DispatcherLock&) = delete;
    DispatcherLock& operator=(const DispatcherLock&) = delete;

    // True when this process holds the lock for `table`, taking it if it is
    // free. Otherwise `holder` names the other dispatcher where that is known.
    // Raises when the lock cannot be tried at all.
    bool acquire(const QString& table, QString* holder);
    void release();
    // After acquire: true when the held lock file had been deleted or replaced
    // (acquire then returned false, and took the lock again where it could).
    bool lockFileLost() const { return lockFileLost_; }
    // The lock still held: on SQLite, its path still names the locked file.
    // On SQL Server, the session that took it is still the open one; with a
    // lease, renewed and still ours by the database's clock.
    bool stillHeld(const QString& table);

private:
    bool acquireFile(const QString& table, QString* holder);
    bool lockPath(const QString& path, QString* holder);
    bool pathStillLocked(const QString& path) const;
    bool acquireAppLock(const QString& table);

    Database& db_;
    int fd_ = -1;                // the held lock file (SQLite)
    QString path_;               // its path, for the check before every row
    QString resource_;           // the held application lock (SQL Server)
    quint64 lockedOpening_ = 0;  // the connection it was taken on
    bool lockFileLost_ = false;
    LeaseLock lease_;
};

// The table a name in the settings leads to, for comparing.
QString tableIdentity(const QString& table);
// The lock file of a message table in an SQLite database.
QString dispatcherLockPath(const QString& databaseFile, const QString& table);
