#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

// The SQL Server stand-in (tools/mssql-standin) as a process on 127.0.0.1,
// with its databases in a fresh temporary folder. It speaks TDS to FreeTDS's
// ODBC driver exactly as a server would.
class StandinServer {
public:
    // Extra options: "--collation", "Turkish_CI_AS", "--language", "Turkish" ...
    explicit StandinServer(const QStringList& options = {});
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    int port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    // The ConnectionStr an installer writes for it.
    QString connectionString(const QString& password = QStringLiteral("Gizli99")) const;
    // An ODBC string for a connection of the test's own.
    QString odbcString() const;
    // Every request recorded so far: one JSON object a line.
    QList<QVariantMap> records() const;

    static constexpr const char* kLogin = "sa";
    static constexpr const char* kPassword = "Gizli99";

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// True when the test program runs its store tests against the stand-in
// (TELVORA_TEST_DATABASE=standin) rather than SQLite.
bool onStandin();
