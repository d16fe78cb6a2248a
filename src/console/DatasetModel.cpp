/*
 * Shows a Dataset as a flat Qt table: the dataset's fields come first, then computed columns that
 * answer for themselves. The row and column counts are cached in rows_ and columns_. They change
 * only in onChange, the dataset's listener, inside the matching begin and end calls, so views
 * never see a count the model has not announced. Marked rows read back through MarkedRole and show
 * in italics. rowOfKey keeps a key-to-row map until the next change to rows or values. More rows
 * arrive through pages_ when a view asks for them.
 */
#include "console/DatasetModel.h"

#include <QFont>

#include "console/ReportErrors.h"

DatasetModel::DatasetModel(Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
    rows_ = dataset_.isOpen() ? dataset_.recordCount() : 0;
    countColumns();
    // The id lets the destructor remove this listener, so the dataset never calls a destroyed
    // model.
    listenerId_ =
        dataset_.addListener([this](Dataset::Change change, int row) { onChange(change, row); });
}

DatasetModel::~DatasetModel() { dataset_.removeListener(listenerId_); }

// Example: five fields and two computed columns give seven columns, while a closed dataset gives
// zero.
void DatasetModel::countColumns() {
    fieldCount_ = dataset_.isOpen() ? int(dataset_.fieldNames().size()) : 0;
    // A closed list shows no computed columns either: they describe its rows.
    columns_ = fieldCount_ > 0 ? fieldCount_ + int(derived_.size()) : 0;
}

// Returns the new column's index even while the dataset is closed and no columns show; in that
// case no insert is announced. Example: five fields with one computed column already there give
// index 6.
int DatasetModel::addDerivedColumn(DerivedColumn column) {
    const bool shown = fieldCount_ > 0;
    if (shown) beginInsertColumns({}, columns_, columns_);
    derived_.push_back(std::move(column));
    countColumns();
    if (shown) endInsertColumns();
    return fieldCount_ + int(derived_.size()) - 1;
}

void DatasetModel::refreshDerivedColumns() {
    if (rows_ == 0 || derived_.empty() || fieldCount_ == 0) return;
    // Covers only the computed block. Example: with five fields and seven columns, columns 5 to 6
    // of every row.
    emit dataChanged(index(0, fieldCount_), index(rows_ - 1, columns_ - 1));
}

void DatasetModel::refreshDerivedColumns(int row) {
    if (row < 0 || row >= rows_ || derived_.empty() || fieldCount_ == 0) return;
    emit dataChanged(index(row, fieldCount_), index(row, columns_ - 1));
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    // more is tested before it is called, so a model without paging never offers more rows.
    return !parent.isValid() && pages_.more && pages_.more();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) pages_.fetch();
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= dataset_.recordCount() || index.column() >= columns_)
        return {};
    // Computed columns answer every role themselves. For field cells, cellFlag_ may supply a
    // decoration or a tooltip before the defaults below.
    if (isDerivedColumn(index.column()))
        return derived_[size_t(index.column() - fieldCount_)].value(index.row(), role);
    if (cellFlag_ && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
        const QVariant flag = cellFlag_(index.row(), index.column(), role);
        if (flag.isValid()) return flag;
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const QVariant v = dataset_.valueAt(index.row(), index.column());
            return v.isNull() ? QVariant(QString()) : v;
        }
        case Qt::ToolTipRole: {
            // The whole text, for a cell too narrow to show it.
            const QString text = dataset_.valueAt(index.row(), index.column()).toString();
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case MarkedRole:
            return marked_.contains(index.row());
        case Qt::FontRole:
            if (marked_.contains(index.row())) {
                QFont f;
                f.setItalic(true);
                return f;
            }
            return {};
        default:
            return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1, so row 0 shows 1.
    if (orientation == Qt::Vertical) return section + 1;
    const QStringList& fields = dataset_.fieldNames();
    if (section < 0 || section >= columns_) return {};
    if (isDerivedColumn(section)) {
        const DerivedColumn& d = derived_[size_t(section - fieldCount_)];
        return d.caption.text();
    }
    return dataset_.displayLabel(fields[section]);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Computed columns are never editable, and a locked model makes no cell editable.
    if (editable_ && !locked_ && !isDerivedColumn(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    if (index.row() >= dataset_.recordCount()) return false;
    // An editor closed without a change must not begin an edit.
    if (dataset_.valueAt(index.row(), index.column()).toString() == value.toString()) return true;
    // The dataset moves to the row first because edit and setValue work on the current record. The
    // result is the one reportErrors gives.
    return reportErrors([&] {
        if (dataset_.recNo() != index.row()) dataset_.moveTo(index.row());
        dataset_.edit();
        dataset_.setValue(dataset_.fieldNames()[index.column()], value);
    });
}

bool DatasetModel::moveTo(int row) {
    // A locked model, a closed dataset or the same row all count as done, with nothing moved.
    if (locked_ || !dataset_.isOpen() || row == dataset_.recNo()) return true;
    return reportErrors([&] { dataset_.moveTo(row); });
}

bool DatasetModel::post() {
    // The browse state has nothing to post, so it counts as success.
    if (!dataset_.isOpen() || dataset_.state() == Dataset::State::Browse) return true;
    return reportErrors([&] { dataset_.post(); });
}

int DatasetModel::rowOfKey(const QString& key) const {
    // The map is built on first use after a change. Without a key field the answer is -1 and the
    // map stays empty; an unknown key also gives -1.
    if (keyRows_.isEmpty() && rows_ > 0) {
        const int column = dataset_.fieldIndex(dataset_.keyField());
        if (column < 0) return -1;
        keyRows_.reserve(rows_);
        // Backwards, so a key found twice names its first row.
        for (int row = rows_ - 1; row >= 0; --row)
            keyRows_.insert(dataset_.valueAt(row, column).toString(), row);
    }
    return keyRows_.value(key, -1);
}

void DatasetModel::setRowMarked(int row, bool marked) {
    // A row out of range, or one already in the wanted state, changes nothing and emits nothing.
    if (row < 0 || row >= rows_ || marked == marked_.contains(row)) return;
    if (marked)
        marked_.insert(row);
    else
        marked_.remove(row);
    emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

void DatasetModel::onChange(Dataset::Change change, int row) {
    using C = Dataset::Change;
    // Only a move of the current row or new labels leave the key map valid.
    if (change != C::CurrentChanged && change != C::Labels) keyRows_.clear();
    switch (change) {
        case C::Reset:
            beginResetModel();
            rows_ = dataset_.isOpen() ? dataset_.recordCount() : 0;
            countColumns();
            marked_.clear();
            endResetModel();
            // Sent after the reset, so listeners of this signal see the new current row.
            emit currentRowChanged(dataset_.recNo());
            break;
        case C::RowInserted:
            beginInsertRows({}, row, row);
            rows_ = dataset_.recordCount();
            endInsertRows();
            break;
        case C::RowsAppended:
            // Nothing is announced when the dataset did not grow. Example: with 100 rows known and
            // 150 in the dataset, rows 100 to 149 are inserted.
            if (dataset_.recordCount() <= rows_) break;
            beginInsertRows({}, rows_, dataset_.recordCount() - 1);
            rows_ = dataset_.recordCount();
            endInsertRows();
            break;
        case C::RowRemoved:
            beginRemoveRows({}, row, row);
            rows_ = dataset_.recordCount();
            marked_.remove(row);
            endRemoveRows();
            break;
        case C::RowChanged:
            if (row >= 0 && row < rows_ && columns_ > 0)
                emit dataChanged(index(row, 0), index(row, columns_ - 1));
            break;
        case C::CurrentChanged:
            emit currentRowChanged(row);
            break;
        case C::Labels:
            // Only the field headers are announced; computed captions come from their own
            // definitions.
            if (fieldCount_ > 0) emit headerDataChanged(Qt::Horizontal, 0, fieldCount_ - 1);
            break;
    }
}
