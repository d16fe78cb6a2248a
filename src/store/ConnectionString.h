#pragma once

#include <QString>

// Where a connection string leads, in the terms of Qt's SQL drivers.
struct ConnectionTarget {
    enum class Kind { Sqlite, Odbc };
    Kind kind = Kind::Sqlite;
    QString databaseName;    // SQLite file path, or the ODBC connection string
    bool sqlServer = false;  // the ODBC target speaks SQL Server's dialect
};

// Translates the stored (OLE DB style) connection string. Relative SQLite
// paths are taken from `baseDir`. A form that cannot be opened here raises an
// error that names the problem and never the password.
ConnectionTarget translateConnectionString(const QString& connectionString, const QString& baseDir);
