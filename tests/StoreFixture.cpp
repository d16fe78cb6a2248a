#include "StoreFixture.h"

#include <QDateTime>
#include <QSqlError>
#include <QTest>
#include <QUuid>

#include "core/Errors.h"
#include "settings/Settings.h"

StoreFixture::StoreFixture(Backend backend, const QStringList& standinOptions)
    : connection_(QUuid::createUuid().toString()) {
    if (backend == Backend::Standin || (backend == Backend::Default && onStandin())) {
        standin_ = std::make_unique<StandinServer>(standinOptions);
        // The connection string goes into the settings so that the data module started later
        // reaches the same server as this fixture.
        writeSetting(iniPath(), QStringLiteral("Veritabani"), QStringLiteral("ConnectionStr"),
                     standin_->connectionString());
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(
        standin_ ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"), connection_);
    // For ODBC the database name is the whole connection string; for SQLite it is the file path.
    db.setDatabaseName(standin_ ? standin_->odbcString() : dbPath());
    if (!db.open()) qFatal("cannot open test database: %s", qPrintable(db.lastError().text()));
    // A hotel's SQL Server database has the front office's LOG already, with
    // the index the report needs; on SQLite the start makes both. Tests that
    // bring their own server keep theirs.
    if (standin_ && backend == Backend::Default) {
        exec(
            QStringLiteral("CREATE TABLE LOG (TARIH datetime, SAAT nvarchar(20), [TABLE] "
                           "nvarchar(20), [USER] nvarchar(20), ISLEM nvarchar(20), KAYITNO "
                           "nvarchar(50), DEGISIKLIK nvarchar(50))"));
        exec(SqlDialect::logIndexStatement());
    }
}

// Forward only: a scrollable one would be a server cursor on SQL Server.
QSqlQuery StoreFixture::query() const {
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.setForwardOnly(true);
    return q;
}

StoreFixture::~StoreFixture() {
    // database(name, false) fetches the connection without opening it. The temporary handle is
    // gone before removeDatabase runs, so Qt does not find the connection still in use.
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

void StoreFixture::reopen() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    db.close();
    if (!db.open()) qFatal("cannot open test database");
}

// With `error` given, a failed start-up is reported there and the module is still returned, and a
// successful one clears the text. Without `error`, a failure aborts the program.
std::unique_ptr<DataModule> StoreFixture::start(QString* error) {
    auto fdm = std::make_unique<DataModule>(iniPath());
    try {
        fdm->startUp();
        if (error) error->clear();
    } catch (const std::exception& e) {
        if (!error) qFatal("start-up failed: %s", e.what());
        *error = errorText(e);
    }
    return fdm;
}

void StoreFixture::exec(const QString& sql) {
    QSqlQuery q = query();
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QVariant StoreFixture::scalar(const QString& sql) {
    QSqlQuery q = query();
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    // A query that yields no row gives an invalid QVariant, which reads as 0 or as an empty text.
    return q.next() ? q.value(0) : QVariant();
}

QStringList StoreFixture::objects() {
    QSqlQuery q = query();
    q.exec(standin_ ? QStringLiteral("SELECT name FROM sysobjects WHERE xtype IN ('U', 'V') UNION "
                                     "SELECT name FROM sys.indexes WHERE name IS NOT NULL AND "
                                     "name NOT LIKE 'PK%' ORDER BY name")
                    : QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE "
                                     "'sqlite_%' ORDER BY name"));
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    return names;
}

QStringList StoreFixture::columns(const QString& table) {
    QSqlQuery q = query();
    q.exec((standin_ ? QStringLiteral("SELECT name FROM syscolumns WHERE id = OBJECT_ID(N'%1') "
                                      "ORDER BY colid")
                     : QStringLiteral("SELECT name FROM pragma_table_info('%1')"))
               .arg(table));
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    return names;
}

QString StoreFixture::text(const QString& value) const {
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("''"));
    return (standin_ ? QStringLiteral("N'") : QStringLiteral("'")) + quoted + u'\'';
}

QString StoreFixture::concat(const QStringList& parts) const {
    return standin_ ? QStringLiteral("CONCAT(%1)").arg(parts.join(QStringLiteral(", ")))
                    : parts.join(QStringLiteral(" || "));
}

QString StoreFixture::localNow(int seconds, bool isoT) const {
    // arg replaces only %1 and %2, so strftime's %Y, %H and the like stay as they are. A negative
    // count keeps its own sign, as in '-60 seconds', and a positive one gets a plus, as in '+30
    // seconds'. isoT puts a T between the date and the time.
    if (standin_) return QStringLiteral("DATEADD(second, %1, GETDATE())").arg(seconds);
    return QStringLiteral("strftime('%Y-%m-%d%1%H:%M:%S', 'now', 'localtime', '%2 seconds')")
        .arg(isoT ? QStringLiteral("T") : QStringLiteral(" "))
        .arg(seconds >= 0 ? u'+' + QString::number(seconds) : QString::number(seconds));
}

void StoreFixture::createMessageTable(const QString& name, const QString& columns) {
    // Both key columns hand out 1, 2, 3 on a fresh table: SQLite's INTEGER PRIMARY KEY is the
    // rowid, and SQL Server's is an identity starting at 1.
    exec(QStringLiteral("CREATE TABLE %1 (ID %2, %3)")
             .arg(name,
                  sql(QStringLiteral("INTEGER PRIMARY KEY"),
                      QStringLiteral("int IDENTITY(1,1) PRIMARY KEY")),
                  columns));
}

void StoreFixture::addColumn(const QString& table, const QString& column) {
    // SQLite's statement needs ADD COLUMN, while SQL Server's takes ADD alone.
    exec(QStringLiteral("ALTER TABLE %1 ADD %2%3")
             .arg(table, sql(QStringLiteral("COLUMN "), QString()), column));
}

void StoreFixture::dropIndex(const QString& table, const QString& index) {
    // SQLite's DROP INDEX names the index alone, while SQL Server's also names its table.
    exec(sql(QStringLiteral("DROP INDEX %1"), QStringLiteral("DROP INDEX %1 ON %2"))
             .arg(index, table));
}

bool StoreFixture::hasTable(const QString& name) {
    // Only base tables count, not views, and the result is true when exactly one matches.
    return scalar(sql(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                     "name='%1'"),
                      QStringLiteral("SELECT count(*) FROM sysobjects WHERE xtype='U' AND "
                                     "name=N'%1'"))
                      .arg(name))
               .toInt() == 1;
}

QString StoreFixture::columnType(const QString& table, const QString& column) {
    // Each database reports the type in its own form: SQLite gives the declared type as written,
    // and SQL Server gives the base type name such as nvarchar.
    return scalar(sql(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name='%2'"),
                      QStringLiteral("SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                     "TABLE_NAME=N'%1' AND COLUMN_NAME=N'%2'"))
                      .arg(table, column))
        .toString();
}

QStringList StoreFixture::list(const QString& sql) {
    QSqlQuery q = query();
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QStringList out;
    while (q.next()) {
        const QVariant v = q.value(0);
        // Datetimes are formatted like SQLite's stored text, so one expected list serves both
        // databases.
        out << (v.typeId() == QMetaType::QDateTime
                    ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    : v.toString());
    }
    return out;
}

QString StoreFixture::schemaText() {
    if (!standin_)
        return scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master"))
            .toString();
    QStringList parts = list(QStringLiteral("SELECT name FROM sysobjects ORDER BY name"));
    for (const QString& name : objects()) parts << name + u'(' + columns(name).join(u',') + u')';
    return parts.join(u';');
}
