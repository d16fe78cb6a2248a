#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class Database;
class QSqlQuery;

// A query's rows as read: the columns' names and declared lengths, and the values.
struct DatasetRows {
    QStringList fields;
    QList<int> lengths;
    std::vector<QVariantList> rows;
};

// Reads the rest of a forward-only result whole.
DatasetRows readRows(QSqlQuery& query);

// Runs a select for reading whole: on SQL Server, columns of unbounded text
// are read as ntext (a derived table around the statement, ordered outside by
// `orderBy`), since Qt's ODBC driver returns them empty past 255 bytes.
QSqlQuery selectReadable(Database& db, const QString& sql, const QVariantList& values = {},
                         const QString& orderBy = {});

// A static snapshot of a query: opening reads every row into memory with a
// forward-only query (FreeTDS need not support scrollable cursors). Edits and
// appends are written back by key to the write target.
class Dataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    // What changed, told to listeners after the change (grids follow the list).
    // RowsAppended: rows from `row` to the end came with a later page.
    enum class Change {
        Reset,
        RowInserted,
        RowRemoved,
        RowChanged,
        CurrentChanged,
        Labels,
        RowsAppended
    };
    using Listener = std::function<void(Change, int row)>;

    Dataset(Database& db, QString name);

    const QString& name() const { return name_; }
    void setCommandText(const QString& sql) { commandText_ = sql; }
    const QString& commandText() const { return commandText_; }
    // Table and key column that post and append write to; refused unless both
    // look like identifiers.
    void setWriteTarget(const QString& table, const QString& keyField);
    const QString& keyField() const { return keyField_; }
    void setBeforeOpen(std::function<void()> hook) { beforeOpen_ = std::move(hook); }
    void setAfterOpen(std::function<void()> hook) { afterOpen_ = std::move(hook); }
    // Asked before a change is written; raising refuses the write (the row
    // stays as edited), with a text that says what is wrong.
    void setBeforePost(std::function<void()> hook) { beforePost_ = std::move(hook); }
    // What the database filled in a new row (its defaults) is read by `hook`,
    // given the new key, and put in place with fillRows(); without one it is
    // read at once on this connection.
    void setReadBack(std::function<void(const QVariant& key)> hook) { readBack_ = std::move(hook); }

    void open();
    // Opens with rows another connection read (the window's reader thread);
    // returns the rows it held, for the caller to free where it likes.
    std::vector<QVariantList> adopt(DatasetRows rows);
    // Empties the list, keeping its columns; returns the rows it held.
    std::vector<QVariantList> takeRows();
    // Adds rows read later (the next page) after the last one; in browse state only.
    void appendRows(std::vector<QVariantList> rows);
    // Rows read again by key: the rows with those keys take their values (a
    // row being edited keeps what was typed).
    void fillRows(const DatasetRows& read);
    void close();
    bool isOpen() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    int recordCount() const { return int(rows_.size()); }
    int recNo() const { return current_; }  // zero-based; -1 when empty
    bool eof() const { return eof_; }
    // Moving posts a row being edited.
    void first();
    void next();
    void moveTo(int row);

    const QStringList& fieldNames() const { return fields_; }
    int fieldIndex(const QString& field) const;  // -1 when absent
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    // The column's declared length in characters, as the driver reports it; -1 unknown.
    int fieldLength(const QString& field) const;
    // The text cut to the column's declared length, where the driver reports one.
    QString fitToField(const QString& field, const QString& text) const;
    QVariant value(const QString& field) const;
    QString asString(const QString& field) const;
    // An empty value reads 0; text that is no whole number raises.
    int asInteger(const QString& field) const;
    QVariant valueAt(int row, int column) const;
    // The first row whose field reads `text`; -1 when none.
    int findRow(const QString& field, const QString& text) const;

    void edit();  // a row already being edited stays so
    void setValue(const QString& field, const QVariant& value);
    // Raises when the row is no longer there (the write changed no row).
    void post();
    void cancel();
    void append();  // an empty row in insert state at the end; post inserts it
    // Deletes the current row from the write target (a new row is cancelled).
    void remove();

    void setDisplayLabel(const QString& field, const QString& label);
    QString displayLabel(const QString& field) const;
    // A field of the open list or one given a label before opening.
    bool knowsField(const QString& field) const;

    // Returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    void notify(Change change, int row = -1) const;
    void requireOpen() const;
    void requireRow() const;
    int requireField(const QString& field) const;
    void postEdit();
    void postInsert();
    void refreshRow(const QVariant& key);

    Database& db_;
    QString name_;
    QString commandText_;
    QString writeTable_;
    QString keyField_;
    std::function<void()> beforeOpen_;
    std::function<void()> afterOpen_;
    std::function<void()> beforePost_;
    std::function<void(const QVariant&)> readBack_;

    State state_ = State::Inactive;
    QStringList fields_;
    QList<int> lengths_;
    QHash<QString, int> index_;  // folded field name -> column
    std::vector<QVariantList> rows_;
    int current_ = -1;
    bool eof_ = true;
    QVariantList buffer_;  // the row being edited or inserted
    std::vector<bool> changed_;
    QHash<QString, QString> labels_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListenerId_ = 0;
};
