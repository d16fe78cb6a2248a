#pragma once

#include <QHash>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <vector>

#include "settings/SettingsKeys.h"
#include "store/ListQuery.h"

class DatasetFilter;
class DatasetModel;
class FilterHeader;
class QLineEdit;
class QTimer;
class QMenu;

// The grid over one dataset: columns from its fields fitted to their contents
// and captions (a caption is never cut), one column taking the rest of the
// width, horizontal lines only, "Kayıt Yok" when empty, column visibility from
// the header's menu, and a filter row under the header. Long texts end in "…"
// (phone-like columns lose their middle instead) with the whole text as the
// cell's tool tip. The selected row and the dataset's current row follow each other.
class GridView : public QTableView {
    Q_OBJECT

public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void setDatasetModel(DatasetModel* model);
    DatasetModel* datasetModel() const { return source_; }
    DatasetFilter* filter() const { return filter_; }

    void setFilterRowVisible(bool visible);
    // Puts the filter row in `host` (an ancestor), laid over the header's lower
    // part: a table tells accessibility tools only its cells, so edits inside
    // the grid would be reachable by Tab yet missing from their tree.
    void setFilterRowHost(QWidget* host);
    bool isFilterRowVisible() const { return filterVisible_; }
    QLineEdit* filterEdit(int column) const;

    // Applies what the filter row holds now (it applies itself after a pause in
    // typing): the computed columns' texts here, the list's own fields' texts
    // by whoever reads the list (fieldFiltersChanged).
    void applyFilter();
    // The filter row's texts for the list's own fields, by field name.
    QList<ListQuery::Filter> fieldFilters() const { return fieldFilters_; }
    // A read of the list is under way: the grid says so, over its rows or in
    // place of "Kayıt Yok".
    void setReading(bool reading);
    bool isReading() const { return reading_; }
    // Scrolls a dataset row into view without making it current.
    void showRow(int row);
    // The dataset rows of the selected grid rows (the current one when none is selected).
    QList<int> selectedDatasetRows() const;
    // Computed columns grow to show what they hold now (never shrink, so the
    // grid does not jump); called after their source was read anew.
    void widenDerivedColumns();
    // The field whose column takes the width the others leave (the message text).
    void setStretchField(const QString& field) { stretchField_ = field; }
    // The field that holds phone numbers (other columns are told by their contents).
    void setPhoneField(const QString& field) { phoneField_ = field; }
    int stretchColumn() const;
    // Keeps the columns' widths, order and visibility in a settings file, under
    // the key `key` names for the list shown now (asked at every reload).
    void setLayoutStore(const QString& iniPath, std::function<SettingKey()> key);
    // Writes a layout change not yet written.
    void saveLayoutNow();

    // The width a column's caption needs.
    int captionWidth(int column) const;
    // What a column never gets narrower than: its caption, and for the key
    // column (the id an operator passes on) the longest key the list holds.
    int minimumColumnWidth(int column) const;
    // Makes a dataset row's cell of `field` current and takes the keyboard.
    void focusField(int row, const QString& field);
    // The column holds phone numbers or like texts: cut in the middle.
    bool isPhoneColumn(int column) const;

    // Hands an open cell editor's text to the model and closes the editor.
    void commitEditor();

    // The header's menu: one checkable entry per column.
    QMenu* columnMenu();

signals:
    // The text in the message column's editor, at every change.
    void messageTyped(const QString& text);
    // The filter row's texts for the list's own fields changed.
    void fieldFiltersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void rebuildFilterRow();
    void nameFilterEdits();
    void findPhoneColumns();
    void fitToContents();
    void placeDerivedColumns();
    void fillWidth();
    bool restoreLayout();
    void layoutChangedByHand();
    void onSectionResized(int column, int oldSize, int newSize);
    void placeFilterRow();
    void showDatasetRow(int row);
    int keyColumn() const;
    // Notes the keys of dataset rows first..last; widens the key column for a longer one.
    void noteKeys(int first, int last);
    void keepCaptionsWhole();

    DatasetModel* source_ = nullptr;
    DatasetFilter* filter_ = nullptr;
    FilterHeader* header_ = nullptr;
    QWidget* filterRow_;  // the edits' parent, in the header or in the host
    QWidget* filterHost_ = nullptr;
    std::vector<QLineEdit*> edits_;
    QTimer* filterDelay_;
    static constexpr int kFilterDelayMs = 200;
    std::vector<bool> phone_;
    QMenu* columnMenu_ = nullptr;
    QString stretchField_;
    QString phoneField_;
    QString iniPath_;
    std::function<SettingKey()> layoutKey_;
    SettingKey shownKey_{};
    QHash<QString, QString> layouts_;  // by key: what is (or will be) in the file
    QTimer saveTimer_;
    QList<ListQuery::Filter> fieldFilters_;
    bool reading_ = false;
    bool filterVisible_ = false;
    bool adjusting_ = false;  // the grid itself sizes the columns
    bool following_ = false;  // moving the selection to the dataset's row
    QString longestKey_;
};
