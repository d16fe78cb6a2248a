#pragma once

#include <QString>

// Where a connection string leads, in the terms of Qt's SQL drivers.
struct ConnectionTarget {
    enum class Kind { Sqlite, Odbc };
    // An ODBC string of the operator's own says nothing of the server behind
    // it: the opened connection is asked.
    enum class Dialect { Sqlite, SqlServer, AskDriver };
    Kind kind = Kind::Sqlite;
    QString databaseName;  // SQLite file path, or the ODBC connection string
    Dialect dialect = Dialect::Sqlite;
};

// Seconds an ODBC login, and a statement on a connection string Telvora
// builds, may wait for the server.
constexpr int kOdbcLoginTimeoutSeconds = 15;
constexpr int kOdbcQueryTimeoutSeconds = 60;
// Seconds an ODBC connect may take in all, whatever the driver makes of its
// login time-out.
constexpr int kOdbcConnectLimitSeconds = kOdbcLoginTimeoutSeconds + 10;

// Translates the stored (OLE DB style) connection string. Relative SQLite
// paths are taken from `baseDir`. A form that cannot be opened here raises an
// error that names the problem and never the password.
ConnectionTarget translateConnectionString(const QString& connectionString, const QString& baseDir);

// What to hand Qt's ODBC driver so that the driver manager receives
// `odbcString` itself (Qt puts "DSN=" in front of a string naming no driver
// or server).
QString qodbcDatabaseName(const QString& odbcString);

// `text` (a driver's error, a message quoting the string) with every password
// of `connectionString` and whatever follows a password key hidden.
QString maskSecrets(const QString& text, const QString& connectionString);

// What to add to a failed connect's error for this ODBC string: a named
// instance without a port depends on the SQL Server Browser. Empty otherwise.
QString connectHint(const QString& odbcString);
