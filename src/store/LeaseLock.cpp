#include "store/LeaseLock.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include "store/Database.h"
#include "store/DispatcherLock.h"

namespace {
const QString kTable = QStringLiteral("TELVORA_LEASE");
constexpr std::chrono::seconds kRenewEvery{60};

bool onSqlite(Database& db) { return &db.dialect() == &SqlDialect::sqlite(); }

// The database's clock, now and `seconds` from now.
QString now(Database& db) {
    return onSqlite(db) ? QStringLiteral("datetime('now')") : QStringLiteral("GETDATE()");
}
QString later(Database& db, qint64 seconds) {
    return onSqlite(db) ? QStringLiteral("datetime('now', '+%1 seconds')").arg(seconds)
                        : QStringLiteral("DATEADD(second, %1, GETDATE())").arg(seconds);
}

void createTable(Database& db) {
    const QString columns = QStringLiteral(
        "(RESOURCE varchar(255) NOT NULL PRIMARY KEY, HOLDER varchar(64) NOT NULL, "
        "HOST varchar(255), PID int, EXPIRES datetime NOT NULL)");
    db.execute(
        onSqlite(db)
            ? QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(kTable, columns)
            : QStringLiteral("IF OBJECT_ID('%1') IS NULL CREATE TABLE %1 %2").arg(kTable, columns));
}
}  // namespace

LeaseLock::LeaseLock(Database& db, std::chrono::seconds term)
    : db_(db), term_(term), token_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

LeaseLock::~LeaseLock() {
    try {
        release();
    } catch (const std::exception&) {
        // The lease expires by itself.
    }
}

bool LeaseLock::acquire(const QString& table, QString* holder) {
    const QString resource = tableIdentity(table);
    if (!resource_.isEmpty() && resource_ != resource) release();
    resource_ = resource;
    createTable(db_);
    if (renew() || take()) {
        keepRenewing();
        return true;
    }
    if (holder) *holder = holderOf();
    resource_.clear();
    return false;
}

// Ours, or expired: the database decides in one statement, so two takers
// cannot both win.
bool LeaseLock::renew() {
    return db_.execute(QStringLiteral("UPDATE %1 SET HOLDER=?, HOST=?, PID=?, EXPIRES=%2 "
                                      "WHERE RESOURCE=? AND (HOLDER=? OR EXPIRES<%3)")
                           .arg(kTable, later(db_, term_.count()), now(db_)),
                       {token_, QSysInfo::machineHostName(), QCoreApplication::applicationPid(),
                        resource_, token_}) == 1;
}

// No row yet: only then an insert, so a standby fails no statement at every
// tick; the key still lets only one of two racing inserts through.
bool LeaseLock::take() {
    try {
        return db_.execute(
                   QStringLiteral("INSERT INTO %1 (RESOURCE, HOLDER, HOST, PID, EXPIRES) "
                                  "SELECT ?, ?, ?, ?, %2 WHERE NOT EXISTS (SELECT 1 FROM %1 "
                                  "WHERE RESOURCE=?)")
                       .arg(kTable, later(db_, term_.count())),
                   {resource_, token_, QSysInfo::machineHostName(),
                    QCoreApplication::applicationPid(), resource_}) == 1;
    } catch (const std::exception&) {
        QSqlQuery row = db_.select(QStringLiteral("SELECT 1 FROM %1 WHERE RESOURCE=?").arg(kTable),
                                   {resource_});
        if (row.next()) return false;  // another took it first
        throw;
    }
}

// Named as the lock file names its holder.
QString LeaseLock::holderOf() {
    QSqlQuery row = db_.select(
        QStringLiteral("SELECT HOST, PID FROM %1 WHERE RESOURCE=?").arg(kTable), {resource_});
    if (!row.next()) return {};
    return QStringLiteral("%1 üzerindeki %2 numaralı süreç")
        .arg(row.value(0).toString(), row.value(1).toString());
}

void LeaseLock::keepRenewing() {
    // The timer runs on the thread that uses the connection, and fires only
    // while that thread waits: between rows and between ticks.
    if (renewal_ && renewal_->thread() == QThread::currentThread()) return;
    renewal_ = std::make_unique<QTimer>();
    renewal_->setInterval(std::chrono::milliseconds(kRenewEvery));
    QObject::connect(renewal_.get(), &QTimer::timeout, renewal_.get(), [this] {
        if (resource_.isEmpty()) return;
        try {
            if (!renew()) resource_.clear();
        } catch (const std::exception&) {
            // The next tick renews it, or reports why it cannot.
        }
    });
    renewal_->start();
}

bool LeaseLock::stillHeld() {
    if (resource_.isEmpty()) return false;
    if (renew()) return true;
    resource_.clear();
    return false;
}

void LeaseLock::release() {
    if (renewal_) renewal_->stop();
    if (resource_.isEmpty()) return;
    const QString resource = resource_;
    resource_.clear();
    if (db_.isOpen())
        db_.execute(QStringLiteral("DELETE FROM %1 WHERE RESOURCE=? AND HOLDER=?").arg(kTable),
                    {resource, token_});
}
