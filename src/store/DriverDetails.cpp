/*
 * Reaches under Qt's SQL drivers to the native sqlite3 and ODBC handles they hold, to ask what Qt
 * does not report (DBMS name, SQLSTATE, a dead connection, the main file) and to act on them (busy
 * waits, query time-outs, cancels). driverHandle unwraps the handle from the QVariant each driver
 * returns, and every helper uses it. CancelOnStop runs one watcher thread that waits on the stop
 * descriptor, a wake pipe and an optional time limit, and its destructor wakes and joins it.
 * StatementCancel shares the running statement between the connection's thread and a cancelling
 * thread under one mutex.
 */
#include "store/DriverDetails.h"

#include <fcntl.h>
#include <poll.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <cerrno>

#include "core/Liveness.h"
#include "core/StopRequest.h"

namespace {
template <typename Handle>
Handle driverHandle(const QVariant& handle) {
    // The variant stores the handle itself, so constData points at it; an invalid variant, as from
    // a driver with no handle, gives nullptr.
    return handle.isValid() ? *static_cast<Handle const*>(handle.constData()) : nullptr;
}

// Any other driver name is taken as Qt's SQLite driver by sqliteHandle.
bool isOdbc(const QSqlDatabase& db) { return db.driverName() == u"QODBC"; }

// A file root has just made goes to the owner of `reference`, as if that user
// had made it: root must not leave the service's files unusable to it.
void giveToOwnerOf(int fd, const QString& reference) {
    struct stat owner {};
    // Nothing changes unless the process runs as root and `reference` exists with a non-root
    // owner.
    if (::geteuid() != 0 || reference.isEmpty() ||
        ::stat(QFile::encodeName(reference).constData(), &owner) != 0 || owner.st_uid == 0)
        return;
    if (::fchown(fd, owner.st_uid, owner.st_gid) != 0) {
        // Left to root; the service's own open reports what it cannot use.
    }
}

constexpr int kBusyStepMs = 20;

// SQLite's busy handler: `count` earlier calls have each waited one step.
int waitOrGiveUp(void* timeoutMs, int count) {
    // With a 5000 ms timeout, the call with count 250 gives up (250 × 20 ≥ 5000) after about 250
    // sleeps; returning 0 makes SQLite report busy.
    if (processStopRequested() || count * kBusyStepMs >= *static_cast<int*>(timeoutMs)) return 0;
    reportAlive();
    sqlite3_sleep(kBusyStepMs);
    return 1;
}

// SQLSTATE of the first diagnostic record a failed statement left behind.
QString odbcSqlState(const QSqlQuery& failed) {
    const QSqlResult* result = failed.result();
    SQLHANDLE stmt = result ? driverHandle<SQLHANDLE>(result->handle()) : nullptr;
    if (!stmt) return {};
    // Five SQLSTATE characters plus the terminator; the message buffer is tiny because only the
    // state is read, and a cut-off message still counts as succeeded.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[8];
    SQLSMALLINT length = 0;
    const SQLRETURN r =
        SQLGetDiagRecA(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof text, &length);
    return SQL_SUCCEEDED(r) ? QString::fromLatin1(reinterpret_cast<const char*>(state)) : QString();
}

bool odbcConnectionDead(const QSqlDatabase& db) {
    SQLHANDLE dbc = driverHandle<SQLHANDLE>(db.driver()->handle());
    if (!dbc) return false;
    // Starts as not dead, so a driver that cannot answer never makes the connection count as lost.
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN r = SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}
}  // namespace

QString odbcDbmsName(const QSqlDatabase& db) {
    SQLHANDLE dbc = isOdbc(db) ? driverHandle<SQLHANDLE>(db.driver()->handle()) : nullptr;
    if (!dbc) return {};
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetInfoA(dbc, SQL_DBMS_NAME, name, sizeof name, &length);
    return SQL_SUCCEEDED(r) ? QString::fromUtf8(reinterpret_cast<const char*>(name)) : QString();
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    return isOdbc(db) ? nullptr : driverHandle<sqlite3*>(db.driver()->handle());
}

QString sqliteMainFile(const QSqlDatabase& db) {
    QSqlQuery list(db);
    // Each row is seq, name, file; column 2 is empty for an in-memory database.
    if (!list.exec(QStringLiteral("PRAGMA database_list"))) return {};
    while (list.next())
        if (list.value(1).toString() == u"main") return list.value(2).toString();
    return {};
}

void limitStatementTime(const QSqlDatabase& db, const QSqlQuery& prepared, int seconds) {
    const QSqlResult* result = prepared.result();
    SQLHANDLE stmt = isOdbc(db) && result ? driverHandle<SQLHANDLE>(result->handle()) : nullptr;
    // A driver without query time-outs says so and runs the statement as before.
    if (stmt)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)),
                       0);
}

// Extended codes keep the primary code in the low byte, so every I/O error variant masks to
// SQLITE_IOERR.
bool isSqliteIoError(int code) { return (code & 0xff) == SQLITE_IOERR; }

bool connectionLost(const QSqlDatabase& db, const QSqlQuery& failed) {
    const QSqlError error = failed.lastError();
    if (!isOdbc(db))
        return isSqliteIoError(error.nativeErrorCode().toInt()) ||
               error.databaseText().contains(u"disk I/O error", Qt::CaseInsensitive);
    // Newer Qt versions put the SQLSTATE into the native code themselves.
    return odbcSqlState(failed).startsWith(u"08") || error.nativeErrorCode().startsWith(u"08") ||
           odbcConnectionDead(db);
}

bool runSqliteScript(const QSqlDatabase& db, const QString& sql, QString* error, int* code) {
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        *error = QStringLiteral("SQLite bağlantısı açık değil");
        *code = SQLITE_MISUSE;
        return false;
    }
    char* message = nullptr;
    *code = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (*code == SQLITE_OK) return true;
    *error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(*code));
    sqlite3_free(message);
    return false;
}

void createFileWithPermissions(const QString& path, QFileDevice::Permissions permissions,
                               const QString& ownerOf) {
    QFile file(path);
    // A failure here is left to the driver, whose open reports it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) return;
    giveToOwnerOf(file.handle(), ownerOf);
    file.close();
}

int openLockFile(const QString& path, const QString& ownerOf) {
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        // An open that fails for any reason but a missing file returns -1 with errno as it is.
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) {
            giveToOwnerOf(made, ownerOf);
            return made;
        }
        // Between the first open and this create another process may make the file; the loop then
        // opens theirs, so both lock one file.
        if (errno != EEXIST) return -1;  // else another made it first: open that one
    }
}

void waitForSqliteLocks(const QSqlDatabase& db, int timeoutMs) {
    // The busy handler keeps this pointer past the call, so it must stay alive; being shared, the
    // latest call's timeout applies to every connection.
    static int timeout = 0;  // one value for every connection of the process
    timeout = timeoutMs;
    if (sqlite3* handle = sqliteHandle(db)) sqlite3_busy_handler(handle, waitOrGiveUp, &timeout);
}

CancelOnStop::CancelOnStop(const QSqlDatabase& db, std::function<const QSqlResult*()> statement,
                           int limitSeconds, bool onStop) {
    // Without a pipe no watcher starts and wake_ stays -1, so the destructor has nothing to do.
    if (::pipe2(wake_, O_CLOEXEC) != 0) return;
    sqlite3* lite = sqliteHandle(db);
    const int wake = wake_[0];
    // -1 makes poll wait with no time limit.
    const int timeoutMs = limitSeconds > 0 ? limitSeconds * 1000 : -1;
    const int stopFd = onStop ? processStopFd() : -1;  // poll() skips a negative one
    watcher_ = std::thread([this, lite, statement = std::move(statement), wake, timeoutMs, stopFd] {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {wake, POLLIN, 0}};
        int ready = 0;
        while ((ready = ::poll(fds, 2, timeoutMs)) < 0 && errno == EINTR) {
        }
        // ready 0 is the time limit; otherwise the wake byte returns first, and a readable stop
        // descriptor without a real stop request cancels nothing.
        if (ready == 0)
            timedOut_.store(true);
        else if (fds[1].revents || !processStopRequested())
            return;
        // The ODBC statement is asked for only now, as its handle can change while the statement
        // runs.
        if (lite) {
            sqlite3_interrupt(lite);
        } else if (statement) {
            const QSqlResult* result = statement();
            if (SQLHANDLE stmt = result ? driverHandle<SQLHANDLE>(result->handle()) : nullptr)
                SQLCancel(stmt);
        }
    });
}

CancelOnStop::~CancelOnStop() {
    if (wake_[1] >= 0) {
        // The byte wakes the watcher's poll at once, so the join below does not wait for the time
        // limit.
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    }
    if (watcher_.joinable()) watcher_.join();
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void StatementCancel::watch(const QSqlDatabase& db, const QSqlQuery& query) {
    const std::lock_guard lock(mutex_);
    sqlite_ = sqliteHandle(db);
    // Only the result is kept; its statement handle is read under the lock when cancel() runs.
    odbcResult_ = isOdbc(db) ? query.result() : nullptr;
}

void StatementCancel::unwatch() {
    const std::lock_guard lock(mutex_);
    sqlite_ = nullptr;
    odbcResult_ = nullptr;
}

// Clears only the flag; the watched statement stays until unwatch().
void StatementCancel::reset() { cancelled_.store(false); }

// Under the lock, so the connection or statement cannot go while it is told.
void StatementCancel::cancel() {
    const std::lock_guard lock(mutex_);
    // The flag is set even with nothing watched, so a cancel between statements still holds for
    // the next.
    cancelled_.store(true);
    if (sqlite_) {
        sqlite3_interrupt(static_cast<sqlite3*>(sqlite_));
    } else if (odbcResult_) {
        if (SQLHANDLE stmt = driverHandle<SQLHANDLE>(odbcResult_->handle())) SQLCancel(stmt);
    }
}
