#include "store/Database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <mutex>

#include "core/Errors.h"
#include "core/StopRequest.h"
#include "core/TextCatalog.h"
#include "store/DriverDetails.h"
#include "store/NationalText.h"
#include "store/OdbcConnect.h"

namespace {
constexpr int kSqliteBusyTimeoutMs = 10000;

QString stoppedText(const QString& driverText) {
    return tx(u"Text.QueryStopped", u"Durdurma isteği: sorgu kesildi (%1)").arg(driverText);
}

bool freeTdsWithoutVersion(const QString& connectionString) {
    return connectionString.contains(QStringLiteral("freetds"), Qt::CaseInsensitive) &&
           !connectionString.contains(QStringLiteral("tds_version"), Qt::CaseInsensitive);
}

QString timedOutText(const QString& driverText) {
    return tx(u"Text.QueryTimedOut", u"Sorgu %1 sn içinde bitmedi; kesildi (%2)")
        .arg(kOdbcQueryTimeoutSeconds)
        .arg(driverText);
}

QString cancelledText() { return tx(u"Text.QueryCancelled", u"Sorgu iptal edildi"); }

QString uniqueConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("telvora-db-%1").arg(counter.fetchAndAddRelaxed(1));
}
}  // namespace

QString driverErrorText(const QSqlError& error) {
    const QString db = error.databaseText().trimmed();
    // SQLite's text for a statement Qt refused before SQLite saw a fault.
    const bool empty = db.isEmpty() || db.compare(u"not an error", Qt::CaseInsensitive) == 0;
    return empty ? error.driverText().trimmed() : db;
}

Database::Database(ConnectionStringSource source, QString settingsPath)
    : source_(std::move(source)),
      settingsPath_(std::move(settingsPath)),
      name_(uniqueConnectionName()) {}

Database::~Database() { close(); }

QSqlDatabase Database::connection() const { return QSqlDatabase::database(name_, false); }

namespace {
std::optional<std::pair<quint64, quint64>> fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return std::pair<quint64, quint64>(st.st_dev, st.st_ino);
}
}  // namespace

const SqlDialect& Database::dialect() {
    ensureOpen();
    return *dialect_;
}

bool Database::sqliteFileReplaced() const {
    if (!open_ || !sqliteIdentity_) return false;
    return fileIdentity(sqliteFile_) != sqliteIdentity_;
}

void Database::close() {
    // Prepared statements and results belong to the connection that goes.
    if (cancel_) cancel_->unwatch();
    reading_ = QSqlQuery();
    statements_.clear();
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    open_ = false;
    dialect_ = nullptr;
}

// A new database holds guests' phone numbers: no more readable than the
// settings file (0600 when that does not exist either).
void Database::openSqliteFile(const QString& path) const {
    if (QFile::exists(path)) return;
    const QFileDevice::Permissions mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QFileDevice::Permissions settings = QFile::permissions(settingsPath_) & mask;
    createFileWithPermissions(
        path,
        QFile::exists(settingsPath_) ? settings : QFileDevice::ReadOwner | QFileDevice::WriteOwner,
        settingsPath_);
}

// An ODBC string of the operator's own names no dialect: the DBMS the driver
// reports once connected decides (SQLite's for SQLite, SQL Server's otherwise).
const SqlDialect& Database::chooseDialect(const ConnectionTarget& target) const {
    switch (target.dialect) {
        case ConnectionTarget::Dialect::Sqlite:
            return SqlDialect::sqlite();
        case ConnectionTarget::Dialect::SqlServer:
            return SqlDialect::sqlServer();
        case ConnectionTarget::Dialect::AskDriver:
            break;
    }
    return SqlDialect::forDbmsName(odbcDbmsName(connection()));
}

// A name of its own for every attempt: one given up keeps its name until its
// driver returns, and only that attempt's thread may touch it.
void Database::openOdbc(const ConnectionTarget& target, const QString& connectionString) {
    const QString name = uniqueConnectionName();
    // FreeTDS waits forever for a server that accepts and never answers
    // unless its login time-out applies; the bounded open covers the rest.
    QString error =
        openOdbcBounded(name, qodbcDatabaseName(target.databaseName),
                        QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kOdbcLoginTimeoutSeconds),
                        std::chrono::seconds(kOdbcConnectLimitSeconds));
    if (error.isEmpty()) {
        name_ = name;
        return;
    }
    error += connectHint(target.databaseName);
    if (freeTdsWithoutVersion(connectionString))
        error += tx(u"Text.FreeTdsVersionHint",
                    u" (FreeTDS, \"TDS_Version\" olmadan sürüm seçerken bağlantı "
                    u"zaman aşımını uygulamaz: dizeye \"TDS_Version=7.4\" ekleyin)");
    // The driver manager's own errors may quote the string, password and all.
    raiseError(maskSecrets(error, connectionString));
}

void Database::openSqlite(const ConnectionTarget& target) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    if (!db.isValid())
        raiseError(tx(u"Text.NoSqliteDriver", u"Veritabanı sürücüsü yüklenemedi: QSQLITE"));
    db.setDatabaseName(target.databaseName);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
    openSqliteFile(target.databaseName);
    if (!db.open()) {
        const QString text = driverErrorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        raiseError(text);
    }
}

void Database::ensureOpen() {
    if (open_) return;
    const QString connectionString = source_();
    const ConnectionTarget target =
        translateConnectionString(connectionString, QFileInfo(settingsPath_).absolutePath());
    statements_.clear();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
    const bool odbc = target.kind == ConnectionTarget::Kind::Odbc;
    if (odbc)
        openOdbc(target, connectionString);
    else
        openSqlite(target);
    QSqlDatabase db = connection();
    dialect_ = &chooseDialect(target);
    // SQLite through its ODBC driver shares the embedded file's dispatcher lock.
    sqliteFile_ = !odbc                               ? target.databaseName
                  : dialect_ == &SqlDialect::sqlite() ? sqliteMainFile(db)
                                                      : QString();
    sqliteIdentity_ = odbc ? std::nullopt : fileIdentity(sqliteFile_);
    nationalText_ = odbc && dialect_ == &SqlDialect::sqlServer() &&
                    !db.driver()->hasFeature(QSqlDriver::Unicode);
    open_ = true;
    ++openings_;
    if (!odbc) {
        // Another writer's lock is waited for 10 s, or until a stop request.
        waitForSqliteLocks(db, kSqliteBusyTimeoutMs);
        // Readers (the front office, report tools) are not blocked by our writes.
        // Every commit reaches the disk: a mark lost to a power cut would send
        // its message again. A message's writes are one commit.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
}

// FreeTDS without MARS allows one active statement per connection: a result
// not read to its end would make the next statement fail, so it is closed.
void Database::finishReading() {
    if (cancel_) cancel_->unwatch();
    if (reading_.isActive()) reading_.finish();
    reading_ = QSqlQuery();
}

QSqlQuery Database::run(const QString& text, const QVariantList& bound, bool cancelOnStop) {
    ensureOpen();
    finishReading();
    const NationalText n =
        nationalText_ && !bound.isEmpty() ? asNationalText(text, bound) : NationalText{text, bound};
    const QString& sql = n.sql;
    const QVariantList& values = n.values;
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    // Without values the text goes as it stands: SQLite takes job statements
    // that hold '?', and on ODBC it is a plain batch, not a prepared RPC, so a
    // transaction or a SET in it lasts beyond the statement on SQL Server.
    bool ok = false;
    bool timedOut = false;
    if (cancel_) {
        if (cancel_->cancelled()) raiseError(cancelledText());
        cancel_->watch(connection(), query);
    }
    const bool odbc = connection().driverName() == u"QODBC";
    if (odbc && (cancelOnStop || values.isEmpty())) {
        // Qt runs it directly: its handle takes no time-out beforehand.
        CancelOnStop cancel(
            connection(), [&query] { return query.result(); }, kOdbcQueryTimeoutSeconds,
            cancelOnStop);
        ok = query.exec(sql);
        timedOut = cancel.timedOut();
    } else if (values.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(sql)) {
        // Prepared on ODBC even without values, so the handle gets its time-out.
        limitStatementTime(connection(), query, kOdbcQueryTimeoutSeconds);
        for (const QVariant& v : values) query.addBindValue(v);
        ok = query.exec();
    }
    if (!ok) {
        if (cancel_) cancel_->unwatch();
        QString text = driverErrorText(query.lastError());
        if (timedOut)
            text = timedOutText(text);
        else if (cancel_ && cancel_->cancelled())
            text = cancelledText() + QStringLiteral(" (%1)").arg(text);
        else if (cancelOnStop && processStopRequested())
            text = stoppedText(text);
        if (connectionLost(connection(), query)) {
            query = QSqlQuery();
            close();
        }
        raiseError(text);
    }
    if (query.isSelect())
        reading_ = query;
    else if (cancel_)
        cancel_->unwatch();
    return query;
}

void Database::executeBatch(const QString& sql) {
    ensureOpen();
    finishReading();
    if (connection().driverName() != u"QSQLITE") {
        run(sql, {}, true).finish();
        return;
    }
    QString error;
    int code = 0;
    bool ok = false;
    {
        CancelOnStop cancel(connection());
        ok = runSqliteScript(connection(), sql, &error, &code);
    }
    if (ok) return;
    if (isSqliteIoError(code)) close();
    raiseError(processStopRequested() ? stoppedText(error) : error);
}

int Database::execute(const QString& sql, const QVariantList& values) {
    if (!values.isEmpty()) return executePrepared(sql, values);
    QSqlQuery query = run(sql, values);
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

int Database::executeKept(const QString& sql) {
    ensureOpen();
    // No copy of the connection may live on while a lost one is closed.
    const bool sqlite = connection().driverName() == u"QSQLITE";
    return sqlite ? executePrepared(sql, {}) : execute(sql);
}

int Database::executePrepared(const QString& text, const QVariantList& bound) {
    ensureOpen();
    finishReading();
    const NationalText n = nationalText_ ? asNationalText(text, bound) : NationalText{text, bound};
    const QString& sql = n.sql;
    const QVariantList& values = n.values;
    QSqlError error;
    QSqlQuery* query = statements_.prepared(connection(), sql, error);
    if (!query) raiseError(driverErrorText(error));
    for (int i = 0; i < values.size(); ++i) query->bindValue(i, values[i]);
    if (!query->exec()) {
        const QString text = driverErrorText(query->lastError());
        const bool lost = connectionLost(connection(), *query);
        query->finish();
        statements_.forget(sql);
        // As for any statement: the next one opens the connection anew.
        if (lost) close();
        raiseError(text);
    }
    const int changed = query->numRowsAffected();
    query->finish();
    return changed;
}

void Database::checkTakesWrite(const QString& probe) {
    ensureOpen();
    const SqlDialect& d = dialect();
    for (const QString& sql : d.beginWriteCheck()) execute(sql);
    const auto rollback = [&] {
        for (const QString& sql : d.endWriteCheck()) execute(sql);
    };
    try {
        execute(probe);
    } catch (...) {
        // A connection lost with the probe took its transaction along.
        if (isOpen()) {
            try {
                rollback();
            } catch (const std::exception&) {
                // The probe's error is the one worth showing.
            }
        }
        throw;
    }
    rollback();
}

namespace {
std::mutex selectHookMutex;
std::function<void(const QString&)> selectHook;
std::atomic<bool> selectHooked{false};

void runSelectHook(const QString& sql) {
    if (!selectHooked.load(std::memory_order_relaxed)) return;
    std::function<void(const QString&)> hook;
    {
        const std::lock_guard lock(selectHookMutex);
        hook = selectHook;
    }
    if (hook) hook(sql);
}
}  // namespace

void Database::setSelectHook(std::function<void(const QString& sql)> hook) {
    const std::lock_guard lock(selectHookMutex);
    selectHooked = bool(hook);
    selectHook = std::move(hook);
}

QVariant Database::insertReturningKey(const QString& insert, const QVariantList& values) {
    // The last step answers the new key; the values belong to the first.
    const QStringList steps = dialect().insertWithIdentity(insert);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        execute(steps[i], i == 0 ? values : QVariantList());
    QSqlQuery id = run(steps.last(), steps.size() == 1 ? values : QVariantList());
    const QVariant key = id.next() ? id.value(0) : QVariant();
    finishReading();
    return key;
}

QSqlQuery Database::select(const QString& sql, const QVariantList& values) {
    runSelectHook(sql);
    // Before the schema is read anew: a statement still open would keep the old one.
    finishReading();
    if (!sqliteFile_.isEmpty()) refreshSqliteSchema();
    return run(sql, values);
}

namespace {
void bindSqlite(sqlite3_stmt* statement, const QVariantList& values) {
    int at = 0;
    for (const QVariant& v : values) {
        ++at;
        if (v.isNull())
            sqlite3_bind_null(statement, at);
        else if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
            sqlite3_bind_int64(statement, at, v.toLongLong());
        else
            sqlite3_bind_text(statement, at, v.toString().toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
    }
}
}  // namespace

std::unique_ptr<SqliteRead> Database::sqliteRead(const QString& sql, const QVariantList& values) {
    ensureOpen();
    sqlite3* handle = sqliteHandle(connection());
    if (!handle) return nullptr;
    runSelectHook(sql);
    finishReading();
    refreshSqliteSchema();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        raiseError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    bindSqlite(statement, values);
    if (cancel_) {
        if (cancel_->cancelled()) {
            sqlite3_finalize(statement);
            raiseError(cancelledText());
        }
        cancel_->watch(connection(), QSqlQuery());
    }
    // A lost file is found by the next statement Qt runs, which closes the
    // connection: it cannot close under statements still open here.
    return std::make_unique<SqliteRead>(handle, statement, [this](const QString& text) {
        if (cancel_ && cancel_->cancelled())
            raiseError(cancelledText() + QStringLiteral(" (%1)").arg(text));
        raiseError(processStopRequested() ? stoppedText(text) : text);
    });
}

// SQLite compiles a statement against the schema the connection last read and
// finds another program's change only when the statement steps; it then
// compiles it again, and a `SELECT *` may come back with other columns than
// Qt's driver counted at the first compile, which it does not survive. A
// statement that reads the schema table first makes the connection read the
// schema anew, so the select is compiled against the current one.
void Database::refreshSqliteSchema() {
    ensureOpen();
    QSqlQuery probe(connection());
    probe.setForwardOnly(true);
    probe.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
    probe.finish();
}
