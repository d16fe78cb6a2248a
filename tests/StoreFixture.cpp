#include "StoreFixture.h"

#include <QSqlError>
#include <QTest>
#include <QUuid>

#include "core/Errors.h"
#include "settings/Settings.h"

StoreFixture::StoreFixture(Backend backend, const QStringList& standinOptions)
    : connection_(QUuid::createUuid().toString()) {
    if (backend == Backend::Standin || (backend == Backend::Default && onStandin())) {
        standin_ = std::make_unique<StandinServer>(standinOptions);
        WriteSetting(iniPath(), QStringLiteral("Veritabani"), QStringLiteral("ConnectionStr"),
                     standin_->connectionString());
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(
        standin_ ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(standin_ ? standin_->odbcString() : dbPath());
    if (!db.open()) qFatal("cannot open test database: %s", qPrintable(db.lastError().text()));
}

// Forward only: a scrollable one would be a server cursor on SQL Server.
QSqlQuery StoreFixture::query() const {
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.setForwardOnly(true);
    return q;
}

StoreFixture::~StoreFixture() {
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

void StoreFixture::reopen() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    db.close();
    if (!db.open()) qFatal("cannot open test database");
}

std::unique_ptr<FDM> StoreFixture::start(QString* error) {
    auto fdm = std::make_unique<FDM>(iniPath());
    try {
        fdm->DataModuleCreate();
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
