#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "store/ConnectionString.h"
#include "store/DriverDetails.h"
#include "store/SqlDialect.h"
#include "store/SqliteRead.h"
#include "store/StatementCache.h"

// The one connection `DB`. It opens on first use and stays open until a
// statement fails because the connection itself is lost; before every attempt
// the connection string is asked for anew, so a corrected string or a server
// that is back works at the next attempt without a restart.
class Database {
public:
    using ConnectionStringSource = std::function<QString()>;

    // The settings file's folder anchors relative SQLite paths, and a new
    // SQLite file gets the settings file's permissions.
    Database(ConnectionStringSource source, QString settingsPath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return open_; }
    // How many times the connection was opened: a new one has a new session.
    quint64 openings() const { return openings_; }
    // Opens when needed; raises with the driver's text when that fails.
    void ensureOpen();
    // Opens first: the dialect follows from the connection, never from a default.
    const SqlDialect& dialect();
    // The open SQLite database's file; empty for any other kind.
    const QString& sqliteFile() const { return sqliteFile_; }
    // True when the open SQLite file is no longer the file at its path (deleted,
    // or another file put there): the connection reads a file nobody else sees.
    bool sqliteFileReplaced() const;
    // Closes the connection; the next statement makes a new attempt.
    void close();

    // Runs one statement and discards any result; values are bound in order.
    // Returns the rows it changed, -1 where the driver cannot tell. A
    // statement with values is prepared once and kept for the next run of the
    // same text; one without goes to SQLite as it stands. On ODBC every
    // statement waits for the server at most the query time-out.
    int execute(const QString& sql, const QVariantList& values = {});
    // A fixed text without values run for every message (a transaction's
    // begin and commit): on SQLite it is prepared once and kept like a
    // statement with values; elsewhere it runs as execute() runs it.
    int executeKept(const QString& sql);
    // Runs a text as SQL Server runs a batch; on SQLite every statement of the
    // text in turn. An empty text does nothing. A process stop request
    // cancels it while it runs (the automatic jobs' statements).
    void executeBatch(const QString& sql);
    // Raises unless the database takes a write now: a transaction that takes
    // the write lock runs `probe` (a statement that changes nothing) and is
    // rolled back, so a read-only or locked database is found before anything
    // is sent rather than at the mark after it.
    void checkTakesWrite(const QString& probe);
    // Runs one statement and returns its result for forward reading. The
    // result is closed when the next statement runs on the connection: read
    // what is needed first.
    QSqlQuery select(const QString& sql, const QVariantList& values = {});
    // The same through SQLite's own interface, for a read of very many rows;
    // nullptr unless the connection is SQLite through Qt's driver. Selects
    // made this way stay open side by side until they are destroyed.
    std::unique_ptr<SqliteRead> sqliteRead(const QString& sql, const QVariantList& values = {});
    // Writes a new row and returns the key the database gave it (NULL when it
    // tells none): the insert's own answer, read with it.
    QVariant insertReturningKey(const QString& insert, const QVariantList& values);
    // Runs before every select, on the thread that runs it (tests watch where reads run).
    static void setSelectHook(std::function<void(const QString& sql)> hook);

    QSqlDatabase connection() const;

    // Statements on this connection may be cancelled from another thread
    // through `cancel` (kept by the caller); one cancelled, or begun after
    // the cancel, raises. nullptr: none.
    void setCancel(StatementCancel* cancel) { cancel_ = cancel; }

private:
    QSqlQuery run(const QString& sql, const QVariantList& values, bool cancelOnStop = false);
    void finishReading();
    int executePrepared(const QString& sql, const QVariantList& values);

    void openOdbc(const ConnectionTarget& target, const QString& connectionString);
    void openSqlite(const ConnectionTarget& target);
    void openSqliteFile(const QString& path) const;
    const SqlDialect& chooseDialect(const ConnectionTarget& target) const;

    ConnectionStringSource source_;
    QString settingsPath_;
    QString name_;
    bool open_ = false;
    QString sqliteFile_;
    std::optional<std::pair<quint64, quint64>> sqliteIdentity_;  // device, inode at open
    const SqlDialect* dialect_ = nullptr;
    bool nationalText_ = false;
    quint64 openings_ = 0;  // strings go up as UTF-16 bytes (store/NationalText.h)
    void refreshSqliteSchema();

    StatementCache statements_;
    QSqlQuery reading_;  // the last select's result, closed before the next statement
    StatementCancel* cancel_ = nullptr;
};

// The driver's own text for a failed operation; Qt's text where the driver's
// says nothing useful.
QString driverErrorText(const QSqlError& error);
