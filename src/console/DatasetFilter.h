#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>

// The filter row's proxy: a row stays when every column's pattern is found in
// its cell, letter case and the Turkish i's folded as settings names are. A
// column's folded texts are made once and kept until the list changes, so a
// keystroke over 100,000 rows costs a substring search per row, no folding.
class DatasetFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DatasetFilter(QObject* parent = nullptr);
    void setSourceModel(QAbstractItemModel* model) override;

    void setColumnPattern(int column, const QString& pattern);
    QString columnPattern(int column) const { return patterns_.value(column); }
    void clearPatterns();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const QStringList& foldedColumn(int column) const;

    QStringList patterns_;                    // folded; empty: the column does not filter
    mutable QHash<int, QStringList> folded_;  // column -> folded cell texts by source row
};
