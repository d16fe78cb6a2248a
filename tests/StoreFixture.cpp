#include "StoreFixture.h"

#include <QSqlError>
#include <QTest>
#include <QUuid>

#include "core/Errors.h"

StoreFixture::StoreFixture() : connection_(QUuid::createUuid().toString()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(dbPath());
    if (!db.open()) qFatal("cannot open test database");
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
    QSqlQuery q(QSqlDatabase::database(connection_));
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QVariant StoreFixture::scalar(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(connection_));
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

QStringList StoreFixture::objects() {
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    return names;
}

QStringList StoreFixture::columns(const QString& table) {
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    return names;
}
