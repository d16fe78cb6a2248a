#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "StandinServer.h"
#include "TestSupport.h"
#include "store/DataModule.h"
#include "store/SqlDialect.h"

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
    std::unique_ptr<DataModule> start(QString* error = nullptr);

    // Runs statements on the test's own connection; fails the test on error.
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);
    QStringList objects();  // tables, views and indexes, sorted
    QStringList columns(const QString& table);
    // Every object with its definition (SQLite) or its columns (SQL Server).
    QString schemaText();
    QSqlQuery query() const;  // on the test's own connection

    // The stand-in, when the tests run on it; nullptr on SQLite.
    StandinServer* standin() const { return standin_.get(); }

    // Test SQL where SQLite and T-SQL differ: the text for this fixture's database.
    QString sql(const QString& sqlite, const QString& sqlServer) const {
        return standin_ ? sqlServer : sqlite;
    }
    const SqlDialect& dialect() const {
        return standin_ ? SqlDialect::sqlServer() : SqlDialect::sqlite();
    }
    // A string literal; N'...' on SQL Server, where a plain one loses the
    // letters the collation lacks.
    QString text(const QString& value) const;
    // Concatenation of expressions of any type: || or CONCAT().
    QString concat(const QStringList& parts) const;
    // Local time now plus `seconds`, as a value for a date column (SQLite's
    // text form, with a T between date and time when `isoT`).
    QString localNow(int seconds = 0, bool isoT = false) const;
    // "CREATE TABLE name (ID <key with identity>, columns)".
    void createMessageTable(const QString& name, const QString& columns);
    void addColumn(const QString& table, const QString& column);  // "EK text"
    void dropIndex(const QString& table, const QString& index);
    bool hasTable(const QString& name);
    QString columnType(const QString& table, const QString& column);
    // The first column of every row, as text; a date as "yyyy-MM-dd HH:mm:ss".
    QStringList list(const QString& sql);

private:
    QTemporaryDir dir_;
    std::unique_ptr<StandinServer> standin_;
    QString connection_;
};

// Where test data is made before a fixture exists: the text for the database
// the tests run on (TELVORA_TEST_DATABASE).
inline QString forTestDatabase(const QString& sqlite, const QString& sqlServer) {
    return onStandin() ? sqlServer : sqlite;
}
