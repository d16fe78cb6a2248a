#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

// The filter row's proxy: a row stays when every column's pattern is found in
// its cell, letter case and the Turkish i's folded as settings names are.
class DatasetFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setColumnPattern(int column, const QString& pattern);
    QString columnPattern(int column) const { return patterns_.value(column); }
    void clearPatterns();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QStringList patterns_;  // folded; empty: the column does not filter
};
