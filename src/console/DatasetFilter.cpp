#include "console/DatasetFilter.h"

#include "settings/IniFile.h"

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
    for (int c = 0; c < patterns_.size(); ++c) {
        if (patterns_[c].isEmpty()) continue;
        if (c >= model->columnCount(sourceParent)) break;
        const QString cell = model->index(sourceRow, c, sourceParent).data().toString();
        if (!foldName(cell).contains(patterns_[c])) return false;
    }
    return true;
}
