/*
 * Holds a query's rows in memory and writes single-row changes back through the `Database`. open()
 * runs the command text through selectReadable(), reads every row with readRows(), and adopt()
 * installs them, rebuilds the folded-name index and puts the cursor on the first row. edit() and
 * append() copy the current row into `buffer_`; setValue() changes the buffer and marks the column
 * in `changed_`; post() writes only the marked columns as an UPDATE or INSERT keyed by
 * `keyField_`, then copies the buffer into `rows_`. Moving the cursor posts a pending row first,
 * and listeners hear of each change after it is made.
 */
#include "store/Dataset.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <utility>

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "store/Database.h"
#include "store/Identifiers.h"

namespace {
// A name as the settings may give it, "[Kayit No]" with "]]" for "]", reads
// the column the result calls "Kayit No".
QString fold(const QString& s) {
    // Example: "[Kayit]]No]" gives "Kayit]No", then case-folded, so "KAYIT]NO" finds the same
    // column; a name without both brackets is only case-folded.
    if (s.size() > 1 && s.startsWith(u'[') && s.endsWith(u']'))
        return s.mid(1, s.size() - 2)
            .replace(QStringLiteral("]]"), QStringLiteral("]"))
            .toCaseFolded();
    return s.toCaseFolded();
}
}  // namespace

Dataset::Dataset(Database& db, QString name) : db_(db), name_(std::move(name)) {}

// Only stored here; both names are checked with requireIdentifier() when remove(), postEdit() or
// postInsert() build their statement.
void Dataset::setWriteTarget(const QString& table, const QString& keyField) {
    writeTable_ = table;
    keyField_ = keyField;
}

// Qt's ODBC driver reads FreeTDS's text in pieces its column size decides,
// and a sizeless one (nvarchar(max)) came back empty past 255 bytes: on SQL
// Server such columns are read again as ntext, whose size is known. A text
// that orders its rows without saying how stays as it is (a derived table may not).
QSqlQuery selectReadable(Database& db, const QString& sql, const QVariantList& values,
                         const QString& orderBy) {
    QSqlQuery query = db.select(sql, values);
    const SqlDialect& d = db.dialect();
    // A dialect other than SQL Server keeps the first result. So does a text that contains "order
    // by" anywhere (any case) when the caller gives no `orderBy`, since wrapping it would lose the
    // order.
    if (&d != &SqlDialect::sqlServer() ||
        (orderBy.isEmpty() && sql.contains(QStringLiteral("order by"), Qt::CaseInsensitive)))
        return query;
    const QSqlRecord record = query.record();
    QStringList columns;
    bool sizeless = false;
    for (int c = 0; c < record.count(); ++c) {
        const QSqlField f = record.field(c);
        // A text column whose driver-reported length is negative has no declared size.
        const bool whole = f.metaType().id() == QMetaType::QString && f.length() < 0;
        const QString name = d.quoteIdentifier(f.name());
        // Every column is named again through the dialect, so the outer select lists them all in
        // their original order, with only the sizeless ones read through readLongText().
        columns << (whole ? d.readLongText(name) : name);
        sizeless = sizeless || whole;
    }
    if (!sizeless) return query;
    // Example: columns A (sized) and B (sizeless) give "SELECT <A>,<B as long text> FROM (sql) AS
    // T". The same values are bound again because the inner text keeps its marks, and running it
    // closes the first result.
    QString wrapped = QStringLiteral("SELECT %1 FROM (%2) AS T").arg(columns.join(u','), sql);
    if (!orderBy.isEmpty()) wrapped += QStringLiteral(" ORDER BY ") + orderBy;
    return db.select(wrapped, values);
}

// Names and declared lengths come from the record before any row is read; a length the driver does
// not know stays -1.
DatasetRows readRows(QSqlQuery& query) {
    DatasetRows read;
    const QSqlRecord record = query.record();
    for (int c = 0; c < record.count(); ++c) {
        read.fields << record.fieldName(c);
        read.lengths << record.field(c).length();
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int c = 0; c < record.count(); ++c) row << query.value(c);
        read.rows.push_back(std::move(row));
    }
    return read;
}

// Opening an open dataset does nothing; the before-open hook runs ahead of the select, so it can
// still change what the select sees.
void Dataset::open() {
    if (isOpen()) return;
    if (beforeOpen_) beforeOpen_();
    QSqlQuery query = selectReadable(db_, commandText_);
    // A statement that yields no columns raises; a result with columns but no rows opens as an
    // empty list.
    if (query.record().isEmpty())
        raiseError(tx(u"Text.QueryNoRecord", u"%1: sorgu kayıt döndürmedi").arg(name_));
    // The rows that adopt() returns are dropped here.
    adopt(readRows(query));  // a closed dataset holds no rows
    if (afterOpen_) afterOpen_();
}

// If two columns fold to the same name, the later one wins in `index_`, so fieldIndex() finds the
// rightmost. The dataset ends in browse state whatever state it was in, and any edit buffer is
// dropped without being written.
std::vector<QVariantList> Dataset::adopt(DatasetRows read) {
    fields_ = std::move(read.fields);
    lengths_ = std::move(read.lengths);
    index_.clear();
    for (int c = 0; c < fields_.size(); ++c) index_.insert(fold(fields_[c]), c);
    std::vector<QVariantList> held = std::exchange(rows_, std::move(read.rows));
    buffer_.clear();
    state_ = State::Browse;
    current_ = rows_.empty() ? -1 : 0;
    eof_ = rows_.empty();
    notify(Change::Reset);
    return held;
}

// Adopting the current columns with no rows leaves an empty list in browse state, so fieldIndex()
// keeps working.
std::vector<QVariantList> Dataset::takeRows() {
    DatasetRows kept{fields_, lengths_, {}};
    return adopt(std::move(kept));
}

// Outside browse state, including a closed dataset, the rows are dropped silently. Example: 100
// rows plus 50 more notify RowsAppended with row 100.
void Dataset::appendRows(std::vector<QVariantList> rows) {
    if (state_ != State::Browse || rows.empty()) return;
    const int first = recordCount();
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    if (current_ < 0) current_ = 0;
    eof_ = false;
    notify(Change::RowsAppended, first);
}

// Both key columns are matched through fold(); if either list lacks the key field, nothing is
// filled.
void Dataset::fillRows(const DatasetRows& read) {
    int key = -1;
    for (int c = 0; c < read.fields.size() && key < 0; ++c)
        if (fold(read.fields[c]) == fold(keyField_)) key = c;
    const int own = fieldIndex(keyField_);
    if (key < 0 || own < 0) return;
    for (const QVariantList& values : read.rows) {
        // New rows are at the end: looked for from there.
        int row = recordCount() - 1;
        while (row >= 0 && rows_[size_t(row)][own] != values.value(key)) --row;
        if (row < 0) continue;
        // For the row being edited or inserted, the buffer takes the new value only in columns
        // setValue() has not touched.
        const bool editing = row == current_ && state_ != State::Browse;
        for (int c = 0; c < read.fields.size(); ++c) {
            // Columns of the read that this list does not have are ignored.
            const int at = fieldIndex(read.fields[c]);
            if (at < 0) continue;
            rows_[size_t(row)][at] = values[c];
            if (editing && !changed_[size_t(at)]) buffer_[at] = values[c];
        }
        notify(Change::RowChanged, row);
    }
}

// Field names, lengths and the index survive closing, so fieldIndex() still answers;
// `shrink_to_fit` releases the rows' memory.
void Dataset::close() {
    state_ = State::Inactive;
    rows_.clear();
    rows_.shrink_to_fit();
    buffer_.clear();
    current_ = -1;
    eof_ = true;
    notify(Change::Reset);
}

void Dataset::requireOpen() const {
    if (!isOpen())
        raiseError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name_));
}

void Dataset::requireRow() const {
    requireOpen();
    if (current_ < 0) raiseError(tx(u"Text.NoCurrentRecord", u"%1: kayıt yok").arg(name_));
}

void Dataset::first() { moveTo(0); }

// post() runs first and may raise, leaving the cursor where it was. At the last row only `eof_`
// changes, so a loop that checks eof() stops there.
void Dataset::next() {
    requireOpen();
    if (state_ != State::Browse) post();
    if (current_ + 1 < recordCount()) {
        ++current_;
        eof_ = false;
        notify(Change::CurrentChanged, current_);
    } else {
        eof_ = true;
    }
}

// Example: with 10 rows, moveTo(-5) goes to 0 and moveTo(1000) goes to 9; CurrentChanged is told
// only when the row really changes.
void Dataset::moveTo(int row) {
    requireOpen();
    if (state_ != State::Browse) post();
    const int was = current_;
    current_ = rows_.empty() ? -1 : std::clamp(row, 0, recordCount() - 1);
    eof_ = rows_.empty();
    if (current_ != was) notify(Change::CurrentChanged, current_);
}

int Dataset::fieldIndex(const QString& field) const { return index_.value(fold(field), -1); }

int Dataset::fieldLength(const QString& field) const {
    const int c = fieldIndex(field);
    return c < 0 ? -1 : lengths_[c];
}

// An unknown (-1) or zero length leaves the text whole; with length 10, a 12-character text keeps
// its first 10.
QString Dataset::fitToField(const QString& field, const QString& text) const {
    const int length = fieldLength(field);
    return length > 0 && text.size() > length ? text.left(length) : text;
}

int Dataset::requireField(const QString& field) const {
    const int c = fieldIndex(field);
    if (c < 0) raiseError(QStringLiteral("%1: Field '%2' not found").arg(name_, field));
    return c;
}

// While editing or inserting, the current row is read from the buffer, so typed values are seen
// before post().
QVariant Dataset::value(const QString& field) const {
    requireRow();
    const int c = requireField(field);
    return state_ == State::Browse ? rows_[size_t(current_)][c] : buffer_[c];
}

QString Dataset::asString(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

// Example: NULL or "  " read 0, a bool reads 1 or 0, " 42 " reads 42, and "4.5" raises.
int Dataset::asInteger(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull() || v.toString().trimmed().isEmpty()) return 0;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok) raiseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return n;
}

// `row` must be a valid row index; a column outside the row gives an invalid QVariant.
QVariant Dataset::valueAt(int row, int column) const {
    if (row == current_ && state_ != State::Browse) return buffer_.value(column);
    return rows_[size_t(row)].value(column);
}

// The match is exact and case-sensitive on the value's text, and the current row's unposted values
// count.
int Dataset::findRow(const QString& field, const QString& text) const {
    const int column = fieldIndex(field);
    if (column < 0) return -1;
    for (int row = 0; row < recordCount(); ++row)
        if (valueAt(row, column).toString() == text) return row;
    return -1;
}

// The flags start cleared, so post() writes only the columns set after this call.
void Dataset::edit() {
    requireRow();
    if (state_ != State::Browse) return;
    buffer_ = rows_[size_t(current_)];
    changed_.assign(size_t(fields_.size()), false);
    state_ = State::Edit;
    notify(Change::RowChanged, current_);
}

void Dataset::setValue(const QString& field, const QVariant& value) {
    requireRow();
    if (state_ == State::Browse)
        raiseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name_));
    const int c = requireField(field);
    // An empty text is stored as empty text, not as NULL (drivers bind a null QString as NULL).
    const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
    buffer_[c] = nullText ? QVariant(QStringLiteral("")) : value;
    changed_[size_t(c)] = true;
    notify(Change::RowChanged, current_);
}

// A before-post hook that raises stops the write and leaves the state and buffer as they are; in
// browse state nothing happens.
void Dataset::post() {
    requireOpen();
    if (state_ != State::Browse && beforePost_) beforePost_();
    if (state_ == State::Edit)
        postEdit();
    else if (state_ == State::Insert)
        postInsert();
}

// Cancelling an insert removes its row and moves to the row before it when it was the last one. A
// closed dataset stays inactive.
void Dataset::cancel() {
    const State was = state_;
    const int row = current_;
    if (state_ == State::Insert) {
        rows_.erase(rows_.begin() + current_);
        current_ = std::min(current_, recordCount() - 1);
        eof_ = rows_.empty();
    }
    if (isOpen()) state_ = State::Browse;
    buffer_.clear();
    if (was == State::Insert) {
        notify(Change::RowRemoved, row);
        notify(Change::CurrentChanged, current_);
    } else if (was == State::Edit) {
        notify(Change::RowChanged, row);
    }
}

// A pending row is posted first; the new row holds one invalid QVariant per column, and only the
// columns set later are inserted.
void Dataset::append() {
    requireOpen();
    if (state_ != State::Browse) post();
    rows_.push_back(QVariantList(fields_.size()));
    current_ = recordCount() - 1;
    eof_ = false;
    buffer_ = rows_.back();
    changed_.assign(size_t(fields_.size()), false);
    state_ = State::Insert;
    notify(Change::RowInserted, current_);
    notify(Change::CurrentChanged, current_);
}

// A pending edit is dropped unwritten before the delete; the DELETE uses the key as stored in the
// row, not the edited one.
void Dataset::remove() {
    requireRow();
    if (state_ != State::Browse) {
        const bool inserting = state_ == State::Insert;
        cancel();
        if (inserting) return;
    }
    requireIdentifier(writeTable_, IdentifierRole::Table);
    requireIdentifier(keyField_, IdentifierRole::KeyField);
    const int row = current_;
    db_.execute(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(writeTable_, keyField_),
                {rows_[size_t(row)][requireField(keyField_)]});
    rows_.erase(rows_.begin() + row);
    current_ = std::min(row, recordCount() - 1);
    eof_ = rows_.empty();
    notify(Change::RowRemoved, row);
    notify(Change::CurrentChanged, current_);
}

// With no marked column no statement runs, yet the row still returns to browse state.
void Dataset::postEdit() {
    QStringList sets;
    QVariantList values;
    const SqlDialect& d = db_.dialect();
    for (int c = 0; c < fields_.size(); ++c) {
        if (!changed_[size_t(c)]) continue;
        sets << d.quoteIdentifier(fields_[c]) + QStringLiteral("=?");
        values << buffer_[c];
    }
    if (!sets.isEmpty()) {
        requireIdentifier(writeTable_, IdentifierRole::Table);
        requireIdentifier(keyField_, IdentifierRole::KeyField);
        const QVariant key = rows_[size_t(current_)][requireField(keyField_)];
        values << key;
        // A result of -1 (the driver cannot tell) passes; only a count of 0 raises, and raising
        // leaves the edit state and buffer in place.
        const int changed = db_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                            .arg(writeTable_, sets.join(u','), keyField_),
                                        values);
        // A vanished row (or a NULL key) must not pass for a stored one.
        if (changed == 0)
            raiseError(
                tx(u"Text.RecordNotWritten", u"%1: kayıt yazılamadı, %2 = '%3' olan satır yok")
                    .arg(name_, keyField_, key.toString()));
    }
    rows_[size_t(current_)] = buffer_;
    buffer_.clear();
    state_ = State::Browse;
    notify(Change::RowChanged, current_);
}

// The names are checked before the statement is built, so a bad write target raises with the row
// still in insert state.
void Dataset::postInsert() {
    requireIdentifier(writeTable_, IdentifierRole::Table);
    requireIdentifier(keyField_, IdentifierRole::KeyField);
    QStringList columns;
    QVariantList values;
    const SqlDialect& d = db_.dialect();
    for (int c = 0; c < fields_.size(); ++c) {
        if (!changed_[size_t(c)]) continue;
        columns << d.quoteIdentifier(fields_[c]);
        values << buffer_[c];
    }
    QString insert;
    // A row with no set column still inserts, taking every column's default.
    if (columns.isEmpty()) {
        insert = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(writeTable_);
    } else {
        QStringList marks(columns.size(), QStringLiteral("?"));
        insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(writeTable_, columns.join(u','), marks.join(u','));
    }
    // If this raises, nothing below runs and the row stays in insert state with its buffer.
    const QVariant key = db_.insertReturningKey(insert, values);
    rows_[size_t(current_)] = buffer_;
    buffer_.clear();
    state_ = State::Browse;
    if (!key.isNull()) {
        // The key at once: a later edit of the row is written by it.
        const int k = fieldIndex(keyField_);
        if (k >= 0) rows_[size_t(current_)][k] = key;
        // Defaults the database filled in (dates) become visible.
        if (!readBack_) refreshRow(key);
    }
    notify(Change::RowChanged, current_);
    if (readBack_ && !key.isNull()) readBack_(key);
}

// Only the first returned row is read; result columns are matched to list columns by folded name,
// and a key that finds no row leaves the row as posted.
void Dataset::refreshRow(const QVariant& key) {
    QSqlQuery query = db_.select(
        QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(writeTable_, keyField_), {key});
    if (!query.next()) return;
    const QSqlRecord record = query.record();
    QVariantList& row = rows_[size_t(current_)];
    for (int c = 0; c < record.count(); ++c) {
        const int at = fieldIndex(record.fieldName(c));
        if (at >= 0) row[at] = query.value(c);
    }
}

// Labels are keyed by folded name, so a label given before opening applies once the field appears.
void Dataset::setDisplayLabel(const QString& field, const QString& label) {
    labels_.insert(fold(field), label);
    notify(Change::Labels);
}

QString Dataset::displayLabel(const QString& field) const {
    return labels_.value(fold(field), field);
}

bool Dataset::knowsField(const QString& field) const {
    return hasField(field) || labels_.contains(fold(field));
}

// Ids count up from 0 and are never handed out twice.
int Dataset::addListener(Listener listener) {
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void Dataset::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

// Listeners are called in the order they were added.
void Dataset::notify(Change change, int row) const {
    for (const auto& [id, listener] : listeners_) listener(change, row);
}
