#include "store/Database.h"

#include <QAtomicInt>
#include <QSqlError>

#include "core/Errors.h"

namespace {
QString uniqueConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("telvora-db-%1").arg(counter.fetchAndAddRelaxed(1));
}
}  // namespace

QString driverErrorText(const QSqlError& error) {
    const QString db = error.databaseText().trimmed();
    return db.isEmpty() ? error.driverText().trimmed() : db;
}

Database::Database(ConnectionStringSource source, QString baseDir)
    : source_(std::move(source)), baseDir_(std::move(baseDir)), name_(uniqueConnectionName()) {}

Database::~Database() {
    statements_.clear();
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
}

QSqlDatabase Database::connection() const { return QSqlDatabase::database(name_, false); }

const SqlDialect& Database::dialect() const { return dialect_ ? *dialect_ : SqlDialect::sqlite(); }

void Database::ensureOpen() {
    if (open_) return;
    const ConnectionTarget target = translateConnectionString(source_(), baseDir_);
    statements_.clear();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
    const bool odbc = target.kind == ConnectionTarget::Kind::Odbc;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        odbc ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"), name_);
    if (!db.isValid())
        RaiseError(QStringLiteral("Veritabanı sürücüsü yüklenemedi: %1")
                       .arg(odbc ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE")));
    db.setDatabaseName(target.databaseName);
    // FreeTDS waits forever for a server that accepts and never answers.
    db.setConnectOptions(odbc ? QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15")
                              : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString text = driverErrorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        RaiseError(text);
    }
    dialect_ = target.sqlServer ? &SqlDialect::sqlServer() : &SqlDialect::sqlite();
    sqliteFile_ = odbc ? QString() : target.databaseName;
    open_ = true;
    if (!odbc) {
        // Readers (the front office, report tools) are not blocked by our writes.
        // Every commit reaches the disk: a mark lost to a power cut would send
        // its message again. A message's writes are one commit.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
}

QSqlQuery Database::run(const QString& sql, const QVariantList& values) {
    ensureOpen();
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    // Without values the text goes to the server as it stands (job statements may hold '?').
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant& v : values) query.addBindValue(v);
        ok = query.exec();
    }
    if (!ok) RaiseError(driverErrorText(query.lastError()));
    return query;
}

int Database::execute(const QString& sql, const QVariantList& values) {
    if (!values.isEmpty()) return executePrepared(sql, values);
    QSqlQuery query = run(sql, values);
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

int Database::executePrepared(const QString& sql, const QVariantList& values) {
    ensureOpen();
    QSqlError error;
    QSqlQuery* query = statements_.prepared(connection(), sql, error);
    if (!query) RaiseError(driverErrorText(error));
    for (int i = 0; i < values.size(); ++i) query->bindValue(i, values[i]);
    if (!query->exec()) {
        const QString text = driverErrorText(query->lastError());
        query->finish();
        statements_.forget(sql);
        RaiseError(text);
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
        try {
            rollback();
        } catch (const std::exception&) {
            // The probe's error is the one worth showing.
        }
        throw;
    }
    rollback();
}

QSqlQuery Database::select(const QString& sql, const QVariantList& values) {
    return run(sql, values);
}
