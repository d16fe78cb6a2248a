#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

#include "store/ConnectionString.h"
#include "store/SqlDialect.h"
#include "store/StatementCache.h"

// The one connection `DB`. It opens on first use and stays open; before every
// attempt the connection string is asked for anew, so a corrected string
// works at the next attempt without a restart.
class Database {
public:
    using ConnectionStringSource = std::function<QString()>;

    // `baseDir` anchors relative SQLite paths (the settings file's folder).
    Database(ConnectionStringSource source, QString baseDir);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return open_; }
    // Opens when needed; raises with the driver's text when that fails.
    void ensureOpen();
    // Valid once open.
    const SqlDialect& dialect() const;
    // The open SQLite database's file; empty for any other kind.
    const QString& sqliteFile() const { return sqliteFile_; }

    // Runs one statement and discards any result; values are bound in order.
    // Returns the rows it changed, -1 where the driver cannot tell. A
    // statement with values is prepared once and kept for the next run of the
    // same text; one without goes to the server as it stands.
    int execute(const QString& sql, const QVariantList& values = {});
    // Raises unless the database takes a write now: a transaction that takes
    // the write lock runs `probe` (a statement that changes nothing) and is
    // rolled back, so a read-only or locked database is found before anything
    // is sent rather than at the mark after it.
    void checkTakesWrite(const QString& probe);
    // Runs one statement and returns its result for forward reading.
    QSqlQuery select(const QString& sql, const QVariantList& values = {});

    QSqlDatabase connection() const;

private:
    QSqlQuery run(const QString& sql, const QVariantList& values);
    int executePrepared(const QString& sql, const QVariantList& values);

    ConnectionStringSource source_;
    QString baseDir_;
    QString name_;
    bool open_ = false;
    QString sqliteFile_;
    const SqlDialect* dialect_ = nullptr;
    StatementCache statements_;
};

// The driver's own text for a failed operation.
QString driverErrorText(const QSqlError& error);
