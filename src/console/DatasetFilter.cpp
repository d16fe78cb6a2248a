#include "console/DatasetFilter.h"

#include "console/DatasetModel.h"
#include "settings/IniFile.h"

DatasetFilter::DatasetFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    // Filtered when a pattern changes, not again at every changed cell: a
    // column read anew for 100,000 rows would otherwise test every row.
    setDynamicSortFilter(false);
}

void DatasetFilter::setSourceModel(QAbstractItemModel* model) {
    if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
    folded_.clear();
    if (model) {
        // Any change of the list makes the kept texts stale; they are made again on use.
        const auto forget = [this] { folded_.clear(); };
        // Direct, so the texts are dropped before the proxy filters the change.
        const auto drop = Qt::DirectConnection;
        connect(model, &QAbstractItemModel::modelReset, this, forget, drop);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget, drop);
        connect(model, &QAbstractItemModel::rowsInserted, this, forget, drop);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget, drop);
        connect(model, &QAbstractItemModel::rowsMoved, this, forget, drop);
        connect(model, &QAbstractItemModel::columnsInserted, this, forget, drop);
        connect(model, &QAbstractItemModel::columnsRemoved, this, forget, drop);
        connect(model, &QAbstractItemModel::dataChanged, this, forget, drop);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

const QStringList& DatasetFilter::foldedColumn(int column) const {
    auto it = folded_.find(column);
    if (it != folded_.end()) return *it;
    const QAbstractItemModel* model = sourceModel();
    QStringList texts;
    texts.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row)
        texts << foldName(model->index(row, column).data().toString());
    return *folded_.insert(column, texts);
}

void DatasetFilter::setColumnPattern(int column, const QString& pattern) {
    if (column < 0) return;
    while (patterns_.size() <= column) patterns_.append(QString());
    const QString folded = foldName(pattern);
    if (patterns_[column] == folded) return;
    patterns_[column] = folded;
    invalidateRowsFilter();
}

void DatasetFilter::clearPatterns() {
    if (patterns_.isEmpty()) return;
    patterns_.clear();
    invalidateRowsFilter();
}

bool DatasetFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* model = sourceModel();
    // A row being added is shown whatever the filter holds: it is typed in the grid.
    if (const auto* list = qobject_cast<const DatasetModel*>(model)) {
        const Dataset& d = list->dataset();
        if (d.state() == Dataset::State::Insert && d.recNo() == sourceRow) return true;
    }
    for (int c = 0; c < patterns_.size(); ++c) {
        if (patterns_[c].isEmpty()) continue;
        if (c >= model->columnCount(sourceParent)) break;
        const QStringList& texts = foldedColumn(c);
        if (sourceRow >= texts.size() || !texts[sourceRow].contains(patterns_[c])) return false;
    }
    return true;
}
