#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "StandinServer.h"
#include "TestSupport.h"
#include "store/FDM.h"

// A settings file and an SQLite database in a fresh temporary folder, plus a
// second connection of the test's own to look at the database from outside.
// Under TELVORA_TEST_DATABASE=standin the database is the SQL Server stand-in
// instead, reached as a hotel's server is: the same tests run on both.
class StoreFixture {
public:
    enum class Backend { Default, Sqlite, Standin };  // Default: as TELVORA_TEST_DATABASE says
    // `standinOptions` go to the stand-in's command line (collation, language).
    explicit StoreFixture(Backend backend = Backend::Default,
                          const QStringList& standinOptions = {});
    ~StoreFixture();

    QString iniPath() const { return dir_.filePath(QStringLiteral("Telvora.Ini")); }
    // The test's own connection opens the file at the path again (after a test replaced it).
    void reopen();
    QString dbPath() const { return dir_.filePath(QStringLiteral("Telvora.db")); }
    QString dirPath() const { return dir_.path(); }
    QString connectionName() const { return connection_; }

    // A data module on the folder's settings file, start-up run; returns the
    // error text of start-up, empty when it succeeded.
    std::unique_ptr<FDM> start(QString* error = nullptr);

    // Runs statements on the test's own connection; fails the test on error.
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);
    QStringList objects();  // tables, views and indexes, sorted
    QStringList columns(const QString& table);
    QSqlQuery query() const;  // on the test's own connection

    // The stand-in, when the tests run on it; nullptr on SQLite.
    StandinServer* standin() const { return standin_.get(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<StandinServer> standin_;
    QString connection_;
};
