#pragma once

#include <QFileDevice>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class QSqlResult;
struct sqlite3;

// What Qt's SQL drivers do not tell by themselves: the DBMS behind an ODBC
// connection, whether a failure means the connection is gone, SQLite scripts.

// The DBMS name an open ODBC connection reports (SQLGetInfo SQL_DBMS_NAME).
QString odbcDbmsName(const QSqlDatabase& db);

// The sqlite3 handle of a connection through Qt's SQLite driver; nullptr
// otherwise (the SQLite ODBC driver keeps its own).
sqlite3* sqliteHandle(const QSqlDatabase& db);

// The file of the main database of an open SQLite connection (through Qt's
// driver or the SQLite ODBC driver); empty for one in memory.
QString sqliteMainFile(const QSqlDatabase& db);

// True when a statement's failure means the connection itself is lost: an
// ODBC SQLSTATE of class 08 or a driver that calls the connection dead,
// SQLite's I/O error. The next statement should then connect anew.
bool connectionLost(const QSqlDatabase& db, const QSqlQuery& failed);

// Runs every statement of `sql` in turn on an open SQLite connection, as one
// call; an empty text or one of comments only does nothing. Returns false
// with the error text and SQLite's result code on failure.
bool runSqliteScript(const QSqlDatabase& db, const QString& sql, QString* error, int* code);

// An open SQLite connection waits up to `timeoutMs` for another writer's lock,
// but gives up at once on a process stop request (SIGTERM).
void waitForSqliteLocks(const QSqlDatabase& db, int timeoutMs);

// While alive, a process stop request cancels the statement running on the
// connection: SQLite's interrupt, or ODBC's SQLCancel on the statement that
// `statement` gives (it may be called from another thread while it runs).
// With a `limitSeconds`, the same cancel comes when that time has passed (a
// statement Qt runs directly, whose handle takes no time-out beforehand).
// A stop request cancels only statements that may run long and change
// nothing the cycle relies on (the automatic jobs): with `onStop` false only
// the time limit applies, so a stop never cuts a mark's commit.
class CancelOnStop {
public:
    CancelOnStop(const QSqlDatabase& db, std::function<const QSqlResult*()> statement = {},
                 int limitSeconds = 0, bool onStop = true);
    ~CancelOnStop();
    CancelOnStop(const CancelOnStop&) = delete;
    CancelOnStop& operator=(const CancelOnStop&) = delete;
    // Whether the time limit (not a stop request) cancelled it.
    bool timedOut() const { return timedOut_.load(); }

private:
    std::thread watcher_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> timedOut_{false};
};

// Lets another thread cancel what runs on one connection: SQLite's interrupt
// on the connection, ODBC's SQLCancel on the statement (FreeTDS sends the
// server an attention). The connection's thread says which statement runs
// and when it is done with it; cancel() may come from any thread, and holds
// for every later statement until reset().
class StatementCancel {
public:
    // On the connection's thread: `query` (prepared or about to run) is the
    // one to cancel, and stays alive until unwatch().
    void watch(const QSqlDatabase& db, const QSqlQuery& query);
    void unwatch();
    void reset();
    void cancel();
    bool cancelled() const { return cancelled_.load(); }

private:
    std::mutex mutex_;
    void* sqlite_ = nullptr;                  // the connection's sqlite3 handle
    const QSqlResult* odbcResult_ = nullptr;  // its statement handle is read at cancel time
    std::atomic<bool> cancelled_{false};
};

// A prepared statement on an ODBC connection gives up after `seconds`
// waiting for the server (SQL_ATTR_QUERY_TIMEOUT); nothing for SQLite, whose
// waits are its busy handler's.
void limitStatementTime(const QSqlDatabase& db, const QSqlQuery& prepared, int seconds);

// SQLite's result code of an I/O error (any extended form).
bool isSqliteIoError(int code);

// Creates an empty file with the given permissions unless it exists, so a new
// SQLite database is no more readable than the settings file. Run as root, the
// new file belongs to the owner of `ownerOf` (the settings file), so the
// service's user can still open it.
void createFileWithPermissions(const QString& path, QFileDevice::Permissions permissions,
                               const QString& ownerOf);

// Opens a dispatcher lock file for reading and writing, creating it (mode
// 0600) when missing; an existing one keeps its owner and mode. Run as root,
// a new one belongs to the owner of `ownerOf` (the database). -1 and errno on
// failure.
int openLockFile(const QString& path, const QString& ownerOf);
