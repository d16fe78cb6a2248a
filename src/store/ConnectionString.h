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

// Translates the stored (OLE DB style) connection string. Relative SQLite
// paths are taken from `baseDir`. A form that cannot be opened here raises an
// error that names the problem and never the password.
ConnectionTarget translateConnectionString(const QString& connectionString, const QString& baseDir);
