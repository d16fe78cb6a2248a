#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// A schema statement that may already be satisfied. When `probe` is set, the
// statement runs only if the probe returns no row; SQL Server's statements
// carry their existence test themselves and leave it empty.
struct SchemaStatement {
    QString probe;
    QString sql;
};

enum class SchemaView { ResSms, SmsRapor };

// What the delivery report reads of the message table; every name a validated identifier.
struct ReportSource {
    QString table;
    QString keyField;
    QString statusField;
    QString dateField;
    QString messageField;
    bool withLog = false;     // marked by statement: the LOG row tells the day it went out
    bool logIndexed = false;  // LOG has an index led by KAYITNO (logIndexProbe)
};

// How one transaction, and a savepoint inside it, are written; "%1" in the
// savepoint texts is the savepoint's name.
struct TransactionTexts {
    QString begin;  // takes the write lock at once where the database can
    QString commit;
    QString rollback;
    QString savepoint;
    QStringList rollbackToSavepoint;  // undoes its writes and ends it
    QString releaseSavepoint;         // empty: nothing to end
};

// The statements that differ between SQL Server (the reference) and SQLite.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    virtual QString name() const = 0;
    // DTSMSJOBS first, then SMS; each made only when missing.
    virtual QStringList createTables() const = 0;
    virtual SchemaStatement createView(SchemaView view) const = 0;
    // `table` is the message table, a validated identifier.
    virtual SchemaStatement addColumn(const QString& table, const QString& column,
                                      const QString& type) const = 0;
    // SMS's GTARIH default, unless that column has a default of any name.
    virtual std::optional<SchemaStatement> addDateDefault() const = 0;
    virtual std::optional<SchemaStatement> createLogTable() const = 0;
    // The indexes the delivery report finds a row's LOG rows by, on the LOG
    // the set-up makes; none where LOG is the front office's.
    virtual QList<SchemaStatement> createLogIndexes() const = 0;
    // A row when LOG has an index whose first column is KAYITNO.
    virtual QString logIndexProbe() const = 0;
    // What an administrator runs on a front-office LOG without one.
    static QString logIndexStatement();
    // The delivery ledger TELVORA_DELIVERY (store/DeliveryLedger.h), and its
    // indexes beyond the key.
    virtual QList<SchemaStatement> createDeliveryLedger() const = 0;
    // The message table's indexes: the status column (list and counts), and
    // one the delivery poll's selection can use; each created when missing.
    virtual QList<SchemaStatement> createIndexes(const QString& table) const = 0;

    // The delivery poll's rows: sent (status 1) within the last day, with a
    // provider id and no result yet; without a date field, without the day
    // limit. Names must be validated identifiers. No function wraps the status
    // or the date column, so an index can serve the selection.
    virtual QString pollStatement(const QString& table, const QString& statusField,
                                  const QString& dateField) const = 0;

    // The delivery report's rows: those dated on or after a day, each with its
    // date, status, result, text, the day of its LOG row where asked (NULL
    // otherwise), and its key as the ledger writes it. Value to bind:
    // reportSince(first day). LOG is joined once, so a LOG without the index
    // costs one pass over it, never one per row.
    virtual QString reportStatement(const ReportSource& source) const = 0;
    // The ledger entries the report needs, read once instead of one lookup a
    // row: key, state, last attempt, attempts. Value to bind: the ledger's
    // name of the table (tableIdentity).
    virtual QString reportLedgerStatement() const = 0;
    virtual QVariant reportSince(const QDate& day) const = 0;
    // The same rows without the LOG column, in key order when `inKeyOrder`,
    // and the LOG rows of sends from a key on (value: that key) in the same
    // order, as numbers: key, key as written, date. Where the key is SQLite's
    // rowid the two merge in one pass, with no lookup a row. Empty where the
    // dialect has no such read.
    virtual QString reportRowsStatement(const ReportSource&, bool /*inKeyOrder*/) const {
        return {};
    }
    virtual QString reportLogStatement() const { return {}; }
    // The day a LOG row is written with: on SQL Server a text every login's
    // language reads alike; SQLite's LOG keeps the text it always had.
    virtual QVariant logDate(const QDate& day) const = 0;

    // Statements around the write check: open a transaction that holds the
    // write lock (waiting a short while at most), and end it again.
    virtual QStringList beginWriteCheck() const = 0;
    virtual QStringList endWriteCheck() const = 0;
    virtual const TransactionTexts& transactionTexts() const = 0;

    // A column of unbounded text as a select should read it. Qt's ODBC driver
    // reads FreeTDS's text in pieces its column size decides, and an
    // nvarchar(max) one has none: more than 255 bytes came back empty, so SQL
    // Server's is read as ntext, whose size is known.
    virtual QString readLongText(const QString& column) const = 0;

    // A result column's name made safe for write-back statements.
    virtual QString quoteIdentifier(const QString& name) const = 0;
    // The statements that run `insert` and then read the new row's key (the
    // last one's first value). On SQL Server in the same statement, so that
    // a trigger's insert elsewhere is not taken for it.
    virtual QStringList insertWithIdentity(const QString& insert) const = 0;

    static const SqlDialect& sqlServer();
    static const SqlDialect& sqlite();
    // The dialect for the DBMS name an ODBC driver reports: SQLite's for
    // SQLite, SQL Server's (the reference) for every other.
    static const SqlDialect& forDbmsName(const QString& dbmsName);
};

QString viewName(SchemaView view);
