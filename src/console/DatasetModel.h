#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <functional>
#include <vector>

#include "core/TextCatalog.h"
#include "store/Dataset.h"

// A grid's view of a dataset: the message list, the jobs list and the test
// list. It reads the dataset's in-memory snapshot (scrolling never goes back
// to the database) and writes edits into the dataset's edit buffer; the
// dataset posts them when the current row moves or on an explicit post.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // A column the window computes from a row (its ledger state, its parts),
    // shown after the dataset's own fields and never edited.
    struct DerivedColumn {
        TextDef caption;  // shown in the chosen language
        // The cell for a dataset row by role; {} for nothing.
        std::function<QVariant(int row, int role)> value;
    };

    // True for a row sent in this cycle; the grid draws it in the skin's colour.
    static constexpr int MarkedRole = Qt::UserRole + 1;

    explicit DatasetModel(Dataset& dataset, QObject* parent = nullptr);
    ~DatasetModel() override;

    Dataset& dataset() { return dataset_; }
    const Dataset& dataset() const { return dataset_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A list read a page at a time: views ask for the next page as they scroll.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    struct Pages {
        std::function<bool()> more;   // is there a page not read yet (and not being read)?
        std::function<void()> fetch;  // read it; it arrives as appended rows
    };
    void setPages(Pages pages) { pages_ = std::move(pages); }

    // Read-only while locked: no edits, and the grid's row changes do not move
    // the dataset (a send cycle walks it meanwhile).
    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }
    void setEditable(bool editable) { editable_ = editable; }

    // Makes `row` the dataset's current row, which posts a pending edit.
    // Errors reach the operator's standard error box; returns false then.
    bool moveTo(int row);
    // Posts a pending edit or new row; nothing when there is none.
    bool post();

    // Adds a computed column after the dataset's fields; returns its index
    // while the fields stay as they are (it moves when a reopened list has others).
    int addDerivedColumn(DerivedColumn column);
    bool isDerivedColumn(int column) const { return column >= fieldCount_; }
    // The computed columns' cells changed (their source was read anew).
    void refreshDerivedColumns();
    // Those of one row only.
    void refreshDerivedColumns(int row);

    // Adds an icon and a tool tip to the dataset's own cells (a flag on a
    // number); asked only for those two roles, {} leaves the cell as it is.
    using CellFlag = std::function<QVariant(int row, int column, int role)>;
    void setCellFlag(CellFlag flag) { cellFlag_ = std::move(flag); }

    // The row whose key field holds `key`, -1 when none. The index is made
    // once per list, so the cycle's marks cost no scan of a long list.
    int rowOfKey(const QString& key) const;

    // Rows shown as done (the send cycle's sent rows); forgotten when the list reopens.
    void setRowMarked(int row, bool marked);
    bool isRowMarked(int row) const { return marked_.contains(row); }

signals:
    // The dataset's current row moved (-1: none), by whoever moved it.
    void currentRowChanged(int row);

private:
    void onChange(Dataset::Change change, int row);
    void countColumns();

    Dataset& dataset_;
    int listenerId_ = -1;
    int rows_ = 0;  // what the views were told, so notifications stay consistent
    int columns_ = 0;
    int fieldCount_ = 0;
    std::vector<DerivedColumn> derived_;
    CellFlag cellFlag_;
    Pages pages_;
    bool locked_ = false;
    bool editable_ = true;
    QSet<int> marked_;
    mutable QHash<QString, int> keyRows_;  // empty: made again on use
};
