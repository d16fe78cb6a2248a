#pragma once

#include <QTableView>
#include <vector>

class DatasetFilter;
class DatasetModel;
class FilterHeader;
class QLineEdit;
class QTimer;
class QMenu;

// The grid over one dataset: columns from its fields fitted to the width,
// horizontal lines only, "Kayıt Yok" when empty, column visibility from the
// header's menu, and a filter row under the header. The selected row and the
// dataset's current row follow each other.
class GridView : public QTableView {
    Q_OBJECT

public:
    explicit GridView(QWidget* parent = nullptr);

    void setDatasetModel(DatasetModel* model);
    DatasetModel* datasetModel() const { return source_; }
    DatasetFilter* filter() const { return filter_; }

    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const { return filterVisible_; }
    QLineEdit* filterEdit(int column) const;

    // Applies what the filter row holds now (it applies itself after a pause in typing).
    void applyFilter();
    // Scrolls a dataset row into view without making it current.
    void showRow(int row);

    // Hands an open cell editor's text to the model and closes the editor.
    void commitEditor();

    // The header's menu: one checkable entry per column.
    QMenu* columnMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void rebuildFilterRow();
    void fitColumns();
    void placeFilterRow();
    void showDatasetRow(int row);

    DatasetModel* source_ = nullptr;
    DatasetFilter* filter_ = nullptr;
    FilterHeader* header_ = nullptr;
    std::vector<QLineEdit*> edits_;
    QTimer* filterDelay_;
    static constexpr int kFilterDelayMs = 200;
    QMenu* columnMenu_ = nullptr;
    int fittedColumns_ = 0;
    bool filterVisible_ = false;
    bool following_ = false;  // moving the selection to the dataset's row
};
