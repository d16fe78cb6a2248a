#include "store/DispatcherLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSysInfo>
#include <cerrno>
#include <cstring>

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "store/Database.h"
#include "store/DriverDetails.h"

namespace {
QByteArray holderText() {
    return (QSysInfo::machineHostName() +
            QStringLiteral(" üzerindeki %1 numaralı süreç").arg(QCoreApplication::applicationPid()))
        .toUtf8();
}

QString readHolder(int fd) {
    char buffer[512];
    const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QString::fromUtf8(buffer, n).trimmed() : QString();
}
}  // namespace

// The table as the database knows it, however the settings spell it:
// "[SMS]", "sms" and "dbo.SMS" name one table (names compare without case in
// SQLite and in SQL Server's usual collations).
QString tableIdentity(const QString& table) {
    QString name = table.section(u'.', -1);
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
    return name.toCaseFolded();
}

QString dispatcherLockPath(const QString& databaseFile, const QString& table) {
    // One file however the path is written (relative, through a link).
    const QString canonical = QFileInfo(databaseFile).canonicalFilePath();
    QString name = tableIdentity(table);
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'_') c = u'_';
    return (canonical.isEmpty() ? databaseFile : canonical) + u'.' + name + QStringLiteral(".lock");
}

DispatcherLock::~DispatcherLock() {
    try {
        release();
    } catch (const std::exception&) {
        // The session's end frees the application lock anyway.
    }
}

bool DispatcherLock::acquire(const QString& table, QString* holder) {
    db_.ensureOpen();
    if (!db_.sqliteFile().isEmpty()) return acquireFile(table, holder);
    if (&db_.dialect() == &SqlDialect::sqlServer() &&
        odbcDbmsName(db_.connection()).contains(u"Microsoft SQL Server"))
        return acquireAppLock(table);
    return lease_.acquire(table, holder);
}

// The held lock counts only while its path still names the locked file: a
// lock file deleted or replaced lets another dispatcher lock a new one.
bool DispatcherLock::pathStillLocked(const QString& path) const {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_, &held) != 0) return false;
    if (::stat(QFile::encodeName(path).constData(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool DispatcherLock::acquireFile(const QString& table, QString* holder) {
    const QString path = dispatcherLockPath(db_.sqliteFile(), table);
    lockFileLost_ = false;
    if (fd_ >= 0) {
        if (pathStillLocked(path)) return true;
        // Nothing is sent this tick; the lock is taken again for the next.
        release();
        lockFileLost_ = true;
        QString ignored;
        lockPath(path, holder ? holder : &ignored);
        return false;
    }
    return lockPath(path, holder);
}

bool DispatcherLock::lockPath(const QString& path, QString* holder) {
    const int fd = openLockFile(path, db_.sqliteFile());
    if (fd < 0)
        raiseError(tx(u"Text.LockFileNotOpened", u"Kilit dosyası açılamadı: %1 (%2)")
                       .arg(path, QString::fromLocal8Bit(strerror(errno))));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (holder) *holder = readHolder(fd);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    // Deleted between the open and the lock: that lock guards nothing.
    if (!pathStillLocked(path)) {
        release();
        return false;
    }
    const QByteArray me = holderText() + '\n';
    if (ftruncate(fd, 0) != 0 || pwrite(fd, me.constData(), size_t(me.size()), 0) < 0) {
        // The lock holds without the note; only the other's message is poorer.
    }
    return true;
}

// A lock taken on an earlier tick may have gone with a lost connection, so it
// is asked for again each time; a session asking for its own lock gets it.
// SQL Server compares resource names byte for byte: the table's one identity,
// not its spelling in the settings.
bool DispatcherLock::acquireAppLock(const QString& table) {
    QSqlQuery name = db_.select(QStringLiteral("SELECT DB_NAME()"));
    const QString resource =
        QStringLiteral("Telvora:%1.%2")
            .arg(name.next() ? name.value(0).toString() : QString(), tableIdentity(table));
    QSqlQuery mode =
        db_.select(QStringLiteral("SELECT APPLOCK_MODE('public', ?, 'Session')"), {resource});
    if (mode.next() && mode.value(0).toString() == u"Exclusive") return true;
    QSqlQuery taken = db_.select(
        QStringLiteral("SET NOCOUNT ON; DECLARE @r int; EXEC @r = sp_getapplock @Resource = ?, "
                       "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; "
                       "SELECT @r"),
        {resource});
    if (!taken.next() || taken.value(0).toInt() < 0) return false;
    resource_ = resource;
    lockedOpening_ = db_.openings();
    return true;
}

// Before every row: the path found at the tick's start, not worked out again.
bool DispatcherLock::stillHeld(const QString& table) {
    if (fd_ >= 0)
        return pathStillLocked(path_.isEmpty() ? dispatcherLockPath(db_.sqliteFile(), table)
                                               : path_);
    if (lease_.holding()) return lease_.stillHeld();
    // An application lock goes with its session: a connection opened anew
    // since it was taken no longer holds it.
    if (!resource_.isEmpty()) return db_.isOpen() && db_.openings() == lockedOpening_;
    return true;
}

void DispatcherLock::release() {
    lease_.release();
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
        path_.clear();
    }
    if (!resource_.isEmpty()) {
        const QString resource = resource_;
        resource_.clear();
        if (db_.isOpen())
            db_.execute(
                QStringLiteral("EXEC sp_releaseapplock @Resource = ?, @LockOwner = 'Session'"),
                {resource});
    }
}
