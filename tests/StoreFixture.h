#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "TestSupport.h"
#include "store/FDM.h"

// A settings file and an SQLite database in a fresh temporary folder, plus a
// second connection of the test's own to look at the database from outside.
class StoreFixture {
public:
    StoreFixture();
    ~StoreFixture();

    QString iniPath() const { return dir_.filePath(QStringLiteral("Telvora.Ini")); }
    QString dbPath() const { return dir_.filePath(QStringLiteral("Telvora.db")); }
    QString dirPath() const { return dir_.path(); }
    QString connectionName() const { return connection_; }

    // A data module on the folder's settings file, start-up run; returns the
    // error text of start-up, empty when it succeeded.
    std::unique_ptr<FDM> start(QString* error = nullptr);

    // Runs statements on the test's own connection; fails the test on error.
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);
    QStringList objects();  // names in sqlite_master, sorted
    QStringList columns(const QString& table);

private:
    QTemporaryDir dir_;
    QString connection_;
};
