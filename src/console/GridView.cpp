#include "console/GridView.h"

#include <QTimer>

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "console/DatasetFilter.h"
#include "console/DatasetModel.h"

namespace {
const QString kNoRecords = QStringLiteral("Kayıt Yok");

// Horizontal grid lines only.
class RowLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        p->save();
        p->setPen(option.palette.color(QPalette::Midlight));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
};
}  // namespace

// The column header with room for the filter row under the captions; the row's
// line edits live in the header's viewport, so they scroll with the columns.
class FilterHeader : public QHeaderView {
public:
    explicit FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    void setExtra(int height) {
        extra_ = height;
        updateGeometry();
    }
    int extra() const { return extra_; }
    int captionHeight() const { return QHeaderView::sizeHint().height(); }
    QSize sizeHint() const override { return QHeaderView::sizeHint() + QSize(0, extra_); }

protected:
    void paintSection(QPainter* p, const QRect& rect, int section) const override {
        QHeaderView::paintSection(p, rect.adjusted(0, 0, 0, -extra_), section);
    }

private:
    int extra_ = 0;
};

GridView::GridView(QWidget* parent)
    : QTableView(parent), header_(new FilterHeader(this)), filterDelay_(new QTimer(this)) {
    filterDelay_->setSingleShot(true);
    filterDelay_->setInterval(kFilterDelayMs);
    connect(filterDelay_, &QTimer::timeout, this, &GridView::applyFilter);
    setHorizontalHeader(header_);
    header_->setSectionsClickable(false);
    verticalHeader()->hide();
    setShowGrid(false);
    setItemDelegate(new RowLineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Widths from the first rows' contents, then scaled to fill the width.
    horizontalHeader()->setResizeContentsPrecision(50);
    horizontalHeader()->setMinimumSectionSize(40);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { columnMenu()->popup(horizontalHeader()->mapToGlobal(at)); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeFilterRow(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFilterRow(); });
}

void GridView::setDatasetModel(DatasetModel* model) {
    source_ = model;
    // While a row goes away the view moves its current index by itself; that
    // must not move the dataset. Connected before the proxy so it comes first.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { following_ = true; });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        following_ = false;
        showDatasetRow(source_->dataset().recNo());
    });
    filter_ = new DatasetFilter(this);
    filter_->setSourceModel(model);
    setModel(filter_);
    connect(model, &DatasetModel::currentRowChanged, this, &GridView::showDatasetRow);
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::rebuildFilterRow);
    rebuildFilterRow();
}

QLineEdit* GridView::filterEdit(int column) const {
    return column >= 0 && size_t(column) < edits_.size() ? edits_[size_t(column)] : nullptr;
}

void GridView::setFilterRowVisible(bool visible) {
    filterVisible_ = visible;
    // A hidden filter row filters nothing.
    if (!visible) {
        for (QLineEdit* e : edits_) e->clear();
        if (filter_) filter_->clearPatterns();
    }
    header_->setExtra(visible ? QLineEdit().sizeHint().height() : 0);
    updateGeometries();
    placeFilterRow();
}

void GridView::rebuildFilterRow() {
    // The columns of a reopened list are usually the same: keep what was typed.
    const int columns = source_ ? source_->columnCount() : 0;
    while (edits_.size() > size_t(columns)) {
        delete edits_.back();
        edits_.pop_back();
    }
    while (edits_.size() < size_t(columns)) {
        const int column = int(edits_.size());
        auto* e = new QLineEdit(header_->viewport());
        e->setObjectName(QStringLiteral("filter%1").arg(column));
        e->setClearButtonEnabled(true);
        // Filtered after a short pause in typing, not at every keystroke.
        connect(e, &QLineEdit::textChanged, filterDelay_, qOverload<>(&QTimer::start));
        edits_.push_back(e);
    }
    delete columnMenu_;
    columnMenu_ = nullptr;
    if (columns > 0 && columns != fittedColumns_) {
        resizeColumnsToContents();
        fittedColumns_ = columns;
    }
    fitColumns();
}

void GridView::fitColumns() {
    QHeaderView* h = horizontalHeader();
    const int width = viewport()->width();
    int total = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c)) total += h->sectionSize(c);
    if (total <= 0 || width <= 0 || total == width) return;
    const double scale = double(width) / total;
    int used = 0, last = -1;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        const int size = std::max(h->minimumSectionSize(), int(h->sectionSize(c) * scale));
        h->resizeSection(c, size);
        used += size;
        last = c;
    }
    if (last >= 0 && used != width)
        h->resizeSection(last,
                         std::max(h->minimumSectionSize(), h->sectionSize(last) + width - used));
    placeFilterRow();
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

void GridView::placeFilterRow() {
    const int top = header_->captionHeight();
    for (size_t c = 0; c < edits_.size(); ++c) {
        QLineEdit* e = edits_[c];
        e->setVisible(filterVisible_ && !header_->isSectionHidden(int(c)));
        e->setGeometry(header_->sectionViewportPosition(int(c)), top, header_->sectionSize(int(c)),
                       header_->extra());
    }
}

QMenu* GridView::columnMenu() {
    if (columnMenu_) return columnMenu_;
    columnMenu_ = new QMenu(this);
    columnMenu_->setObjectName(QStringLiteral("columnMenu"));
    const int columns = model() ? model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        QAction* a = columnMenu_->addAction(model()->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!isColumnHidden(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) {
            setColumnHidden(c, !on);
            fitColumns();
        });
    }
    return columnMenu_;
}

void GridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (model() && model()->rowCount() > 0) return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
               kNoRecords);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (following_ || !source_ || !current.isValid() || current.row() == previous.row()) return;
    const int row = filter_->mapToSource(current).row();
    // A failed post keeps the dataset on its row; the grid goes back there.
    if (!source_->moveTo(row) || source_->isLocked()) showDatasetRow(source_->dataset().recNo());
}

void GridView::showDatasetRow(int row) {
    if (!source_ || row < 0 || row >= source_->rowCount()) return;
    const QModelIndex at = filter_->mapFromSource(source_->index(row, 0));
    if (!at.isValid()) return;
    following_ = true;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    selectionModel()->setCurrentIndex(
        at.siblingAtColumn(column),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    following_ = false;
    scrollTo(at);
}

void GridView::applyFilter() {
    filterDelay_->stop();
    for (size_t c = 0; c < edits_.size(); ++c) filter_->setColumnPattern(int(c), edits_[c]->text());
}

void GridView::showRow(int row) {
    if (!source_ || row < 0 || row >= source_->rowCount()) return;
    const QModelIndex at = filter_->mapFromSource(source_->index(row, 0));
    if (at.isValid()) scrollTo(at);
}

void GridView::commitEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = viewport()->focusWidget();
    if (!editor || editor == viewport()) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
