#include "console/GridView.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "console/DatasetFilter.h"
#include "console/DatasetModel.h"
#include "console/Skins.h"
#include "core/TextCatalog.h"
#include "settings/Settings.h"

namespace {
constexpr TextDef kNoRecords{u"Text.NoRecords", u"Kayıt Yok"};
constexpr TextDef kReading{u"Text.ListReading", u"Okunuyor…"};
// The filter row's edits and their clear buttons, named for accessibility
// tools: %1 is the column's caption.
constexpr TextDef kFilterEdit{u"Text.FilterEdit", u"Süzgeç: %1"};
constexpr TextDef kFilterClear{u"Text.FilterClear", u"Süzgeci temizle: %1"};
// A text column never takes more than this share of the width by itself.
constexpr int kTextShare = 3;
// Room the message column keeps however narrow the window.
constexpr int kStretchMinimum = 160;
constexpr int kSampleRows = 50;

// Horizontal grid lines only; long texts cut as their column wants; rows sent
// in this cycle in the skin's colour.
class RowLineDelegate : public QStyledItemDelegate {
public:
    explicit RowLineDelegate(GridView* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        p->save();
        p->setPen(option.palette.color(QPalette::Midlight));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }

    // The message text's editor tells what is typed, for the parts counter.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        const GridView* grid = grid_;
        if (line && grid->filter()->mapToSource(index).column() == grid->stretchColumn())
            connect(line, &QLineEdit::textChanged, grid_, &GridView::messageTyped);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode =
            grid_->isPhoneColumn(index.column()) ? Qt::ElideMiddle : Qt::ElideRight;
        if (index.data(DatasetModel::MarkedRole).toBool())
            option->palette.setColor(QPalette::Text, sentRowColour(option->palette));
    }

private:
    GridView* grid_;
};

bool looksLikePhone(const QString& text) {
    static const QRegularExpression phone(QStringLiteral("^\\+?[0-9][0-9 ()/-]{6,}$"));
    return phone.match(text.trimmed()).hasMatch();
}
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
    int captionWidth(int section) const { return sectionSizeFromContents(section).width(); }
    QSize sizeHint() const override { return QHeaderView::sizeHint() + QSize(0, extra_); }

protected:
    void paintSection(QPainter* p, const QRect& rect, int section) const override {
        QHeaderView::paintSection(p, rect.adjusted(0, 0, 0, -extra_), section);
    }

private:
    int extra_ = 0;
};

GridView::GridView(QWidget* parent)
    : QTableView(parent),
      header_(new FilterHeader(this)),
      filterRow_(new QWidget(header_->viewport())),
      filterDelay_(new QTimer(this)) {
    filterRow_->setObjectName(QStringLiteral("filterRow"));
    filterDelay_->setSingleShot(true);
    filterDelay_->setInterval(kFilterDelayMs);
    connect(filterDelay_, &QTimer::timeout, this, &GridView::applyFilter);
    setHorizontalHeader(header_);
    header_->setSectionsClickable(false);
    header_->setSectionsMovable(true);
    header_->setTextElideMode(Qt::ElideNone);
    verticalHeader()->hide();
    setShowGrid(false);
    setItemDelegate(new RowLineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);  // Tab leaves the grid, as it does every other control
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header_->setResizeContentsPrecision(kSampleRows);
    header_->setMinimumSectionSize(24);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { columnMenu()->popup(header_->mapToGlobal(at)); });
    connect(header_, &QHeaderView::sectionResized, this, &GridView::onSectionResized);
    connect(header_, &QHeaderView::sectionMoved, this, [this] {
        placeFilterRow();
        if (!adjusting_) layoutChangedByHand();  // the default order is not the operator's
    });
    connect(header_, &QHeaderView::geometriesChanged, this, [this] { placeFilterRow(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFilterRow(); });
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(400);
    connect(&saveTimer_, &QTimer::timeout, this, &GridView::saveLayoutNow);
}

GridView::~GridView() { saveLayoutNow(); }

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
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] {
        nameFilterEdits();
        keepCaptionsWhole();
    });
    // New rows and changed keys (a page read on, a row saved) widen the key column.
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { noteKeys(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                const int key = keyColumn();
                if (key >= from.column() && key <= to.column()) noteKeys(from.row(), to.row());
            });
    rebuildFilterRow();
}

void GridView::setLayoutStore(const QString& iniPath, std::function<SettingKey()> key) {
    iniPath_ = iniPath;
    layoutKey_ = std::move(key);
}

int GridView::stretchColumn() const {
    if (!source_ || stretchField_.isEmpty()) return -1;
    const Dataset& d = source_->dataset();
    return d.isOpen() && d.hasField(stretchField_) ? d.fieldIndex(stretchField_) : -1;
}

int GridView::captionWidth(int column) const { return header_->captionWidth(column); }

int GridView::keyColumn() const {
    if (!source_) return -1;
    const Dataset& d = source_->dataset();
    return d.isOpen() && !d.keyField().isEmpty() ? d.fieldIndex(d.keyField()) : -1;
}

int GridView::minimumColumnWidth(int column) const {
    int width = captionWidth(column);
    if (column == keyColumn() && !longestKey_.isEmpty()) {
        const QFontMetrics fm = fontMetrics();
        // Digits may differ in width: the widest of the text and as many zeros.
        const int text = std::max(fm.horizontalAdvance(longestKey_),
                                  fm.horizontalAdvance(QString(longestKey_.size(), u'0')));
        // The cell's own margins, as the delegate draws them, and a pixel to spare.
        const int margin =
            2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
        width = std::max(width, text + margin + 2);
    }
    return width;
}

void GridView::noteKeys(int first, int last) {
    const int key = keyColumn();
    if (key < 0) return;
    const Dataset& d = source_->dataset();
    const qsizetype before = longestKey_.size();
    for (int row = std::max(first, 0); row <= last && row < d.recordCount(); ++row) {
        const QString text = d.valueAt(row, key).toString();
        if (text.size() > longestKey_.size()) longestKey_ = text;
    }
    if (longestKey_.size() == before || key >= header_->count()) return;
    const int wanted = minimumColumnWidth(key);
    if (header_->sectionSize(key) >= wanted) return;
    adjusting_ = true;
    header_->resizeSection(key, wanted);
    adjusting_ = false;
    fillWidth();
}

// A caption that changed (another language) is never cut either.
void GridView::keepCaptionsWhole() {
    adjusting_ = true;
    for (int c = 0; c < header_->count(); ++c)
        if (!header_->isSectionHidden(c) && header_->sectionSize(c) < minimumColumnWidth(c))
            header_->resizeSection(c, minimumColumnWidth(c));
    adjusting_ = false;
    fillWidth();
}

void GridView::focusField(int row, const QString& field) {
    if (!source_ || row < 0 || row >= source_->rowCount()) return;
    const int column = std::max(source_->dataset().fieldIndex(field), 0);
    const QModelIndex at = filter_->mapFromSource(source_->index(row, column));
    if (at.isValid()) {
        following_ = true;  // the dataset is on that row already
        selectionModel()->setCurrentIndex(
            at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        following_ = false;
        scrollTo(at);
    }
    setFocus();
}

bool GridView::isPhoneColumn(int column) const {
    return column >= 0 && size_t(column) < phone_.size() && phone_[size_t(column)];
}

QLineEdit* GridView::filterEdit(int column) const {
    return column >= 0 && size_t(column) < edits_.size() ? edits_[size_t(column)] : nullptr;
}

void GridView::setFilterRowVisible(bool visible) {
    filterVisible_ = visible;
    // A hidden filter row filters nothing.
    if (!visible) {
        for (QLineEdit* e : edits_) e->clear();
        applyFilter();
    }
    header_->setExtra(visible ? QLineEdit().sizeHint().height() : 0);
    updateGeometries();
    placeFilterRow();
}

void GridView::rebuildFilterRow() {
    // The columns of a reopened list are usually the same: keep what was typed,
    // also while the list is closed between the two steps of a reload.
    const int columns = source_ ? source_->columnCount() : 0;
    while (columns > 0 && edits_.size() > size_t(columns)) {
        delete edits_.back();
        edits_.pop_back();
    }
    while (edits_.size() < size_t(columns)) {
        const int column = int(edits_.size());
        auto* e = new QLineEdit(filterRow_);
        e->setObjectName(QStringLiteral("filter%1").arg(column));
        e->setClearButtonEnabled(true);
        // Filtered after a short pause in typing, not at every keystroke.
        connect(e, &QLineEdit::textChanged, filterDelay_, qOverload<>(&QTimer::start));
        edits_.push_back(e);
    }
    nameFilterEdits();
    delete columnMenu_;
    columnMenu_ = nullptr;
    findPhoneColumns();
    longestKey_.clear();
    noteKeys(0, source_ ? source_->rowCount() - 1 : -1);
    // A reset model starts with fresh sections: the kept layout, or one fitted anew.
    if (columns > 0) {
        adjusting_ = true;
        if (!restoreLayout()) {
            fitToContents();
            placeDerivedColumns();
        }
        adjusting_ = false;
        fillWidth();
    }
    placeFilterRow();
}

void GridView::nameFilterEdits() {
    for (size_t c = 0; c < edits_.size(); ++c) {
        const QString caption = source_->headerData(int(c), Qt::Horizontal).toString();
        edits_[c]->setAccessibleName(kFilterEdit.text({caption}));
        // The edit's clear button, a control of its own in the accessibility tree.
        for (auto* button : edits_[c]->findChildren<QToolButton*>())
            button->setAccessibleName(kFilterClear.text({caption}));
    }
}

void GridView::findPhoneColumns() {
    const int columns = source_ ? source_->columnCount() : 0;
    const int rows = std::min(source_ ? source_->rowCount() : 0, kSampleRows);
    phone_.assign(size_t(columns), false);
    for (int c = 0; c < columns; ++c) {
        int phones = 0, texts = 0;
        for (int r = 0; r < rows; ++r) {
            const QString text = source_->index(r, c).data().toString();
            if (text.isEmpty()) continue;
            ++texts;
            phones += looksLikePhone(text);
        }
        const QString field = source_->dataset().fieldNames().value(c);
        phone_[size_t(c)] =
            (texts > 0 && phones == texts) ||
            (!phoneField_.isEmpty() && field.compare(phoneField_, Qt::CaseInsensitive) == 0);
    }
}

// Every column as wide as its caption and its contents; a long text column no
// wider than a share of the view (it ends in "…" and shows whole in its tool tip).
void GridView::fitToContents() {
    const int share = std::max(viewport()->width() / kTextShare, 120);
    const int stretch = stretchColumn();
    for (int c = 0; c < header_->count(); ++c) {
        const int caption = captionWidth(c);
        int wanted = std::max(caption, sizeHintForColumn(c));
        if (c != stretch) wanted = std::min(wanted, std::max(caption, share));
        header_->resizeSection(c, std::max(wanted, minimumColumnWidth(c)));
    }
}

// Computed columns (why a row waits) go before the text column, where they
// are seen without scrolling; a kept layout keeps the operator's order instead.
void GridView::placeDerivedColumns() {
    const int stretch = stretchColumn();
    if (stretch < 0) return;
    for (int c = 0; c < header_->count(); ++c)
        if (source_->isDerivedColumn(c))
            header_->moveSection(header_->visualIndex(c), header_->visualIndex(stretch));
}

void GridView::widenDerivedColumns() {
    const int share = std::max(viewport()->width() / kTextShare, 120);
    adjusting_ = true;
    for (int c = 0; c < header_->count(); ++c) {
        if (!source_->isDerivedColumn(c) || header_->isSectionHidden(c)) continue;
        const int wanted = std::min(sizeHintForColumn(c), share);
        if (wanted > header_->sectionSize(c)) header_->resizeSection(c, wanted);
    }
    adjusting_ = false;
    fillWidth();
}

// The stretch column (or, without one, the last visible column) takes the
// width the others leave; with no width left the view scrolls sideways.
void GridView::fillWidth() {
    int fill = stretchColumn();
    if (fill < 0 || header_->isSectionHidden(fill)) {
        fill = -1;
        for (int v = header_->count() - 1; v >= 0 && fill < 0; --v)
            if (!header_->isSectionHidden(header_->logicalIndex(v)))
                fill = header_->logicalIndex(v);
    }
    if (fill < 0 || viewport()->width() <= 0) return;
    int others = 0;
    for (int c = 0; c < header_->count(); ++c)
        if (c != fill && !header_->isSectionHidden(c)) others += header_->sectionSize(c);
    // The text column keeps a share of the view (or its whole text) even when
    // the others leave less: the text is what the operator reads.
    const int minimum =
        std::max(captionWidth(fill),
                 fill == stretchColumn()
                     ? std::max(kStretchMinimum,
                                std::min(sizeHintForColumn(fill), viewport()->width() / kTextShare))
                     : 0);
    const int wanted = std::max(minimum, viewport()->width() - others);
    if (header_->sectionSize(fill) == wanted) return;
    adjusting_ = true;
    header_->resizeSection(fill, wanted);
    adjusting_ = false;
}

void GridView::onSectionResized(int column, int, int newSize) {
    if (!adjusting_ && !header_->isSectionHidden(column)) {
        // Narrower than its caption (or the key column than its ids) by hand: back to that.
        if (newSize < minimumColumnWidth(column)) {
            adjusting_ = true;
            header_->resizeSection(column, minimumColumnWidth(column));
            adjusting_ = false;
        }
        fillWidth();
        layoutChangedByHand();
    }
    placeFilterRow();
}

bool GridView::restoreLayout() {
    if (!layoutKey_) return false;
    saveLayoutNow();  // the list shown so far keeps what was changed on it
    shownKey_ = layoutKey_();
    const QString key = shownKey_.key.toString();
    if (!layouts_.contains(key))
        layouts_.insert(key, peekSetting(iniPath_, shownKey_.section.toString(), key));
    // "<columns>:<header state>"; a list whose columns changed is fitted anew.
    const QString saved = layouts_.value(key);
    const qsizetype colon = saved.indexOf(u':');
    if (colon <= 0 || saved.left(colon).toInt() != header_->count()) return false;
    const QByteArray state = QByteArray::fromBase64(saved.mid(colon + 1).toLatin1());
    if (!header_->restoreState(state)) return false;
    for (int c = 0; c < header_->count(); ++c)
        if (header_->sectionSize(c) < minimumColumnWidth(c))
            header_->resizeSection(c, minimumColumnWidth(c));
    return true;
}

void GridView::layoutChangedByHand() {
    if (!layoutKey_ || header_->count() == 0) return;
    const QString key = shownKey_.key.toString();
    if (key.isEmpty()) return;
    layouts_.insert(key, QStringLiteral("%1:%2")
                             .arg(header_->count())
                             .arg(QString::fromLatin1(header_->saveState().toBase64())));
    saveTimer_.start();
}

void GridView::saveLayoutNow() {
    if (!saveTimer_.isActive()) return;
    saveTimer_.stop();
    const QString key = shownKey_.key.toString();
    writeSetting(iniPath_, shownKey_.section.toString(), key, layouts_.value(key));
}

void GridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fillWidth();
    placeFilterRow();
}

void GridView::setFilterRowHost(QWidget* host) {
    for (QWidget* w = this; w && w != filterHost_; w = w->parentWidget())
        w->removeEventFilter(this);
    filterHost_ = host;
    filterRow_->setParent(host ? host : header_->viewport());
    // Where the grid moves, shows or hides within the host, the row follows.
    for (QWidget* w = this; host && w && w != host; w = w->parentWidget())
        w->installEventFilter(this);
    placeFilterRow();
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placeFilterRow();
            break;
        default:
            break;
    }
    return QTableView::eventFilter(watched, event);
}

void GridView::placeFilterRow() {
    QWidget* strip = header_->viewport();
    const QPoint at = strip->mapTo(filterRow_->parentWidget(), QPoint(0, header_->captionHeight()));
    filterRow_->setGeometry(at.x(), at.y(), strip->width(), header_->extra());
    const bool shown = filterVisible_ && (!filterHost_ || isVisibleTo(filterHost_));
    filterRow_->setVisible(shown);
    if (shown) filterRow_->raise();
    for (size_t c = 0; c < edits_.size(); ++c) {
        QLineEdit* e = edits_[c];
        const int column = int(c);
        e->setVisible(filterVisible_ && column < header_->count() &&
                      !header_->isSectionHidden(column));
        e->setGeometry(header_->sectionViewportPosition(column), 0, header_->sectionSize(column),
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
            fillWidth();
            placeFilterRow();
            layoutChangedByHand();
        });
    }
    return columnMenu_;
}

void GridView::setReading(bool reading) {
    if (reading_ == reading) return;
    reading_ = reading;
    setAccessibleDescription(reading ? kReading.text() : QString());
    viewport()->update();
}

void GridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const bool empty = !model() || model()->rowCount() == 0;
    if (!empty && !reading_) return;
    QPainter p(viewport());
    const QString text = (reading_ ? kReading : kNoRecords).text();
    if (empty) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
        return;
    }
    // Over the rows, in a corner: the list stays readable and usable.
    const QRect box = p.fontMetrics().boundingRect(text).adjusted(-8, -4, 8, 4);
    const QRect at =
        box.translated(viewport()->rect().bottomRight() - box.bottomRight() - QPoint(6, 6));
    p.fillRect(at, palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawText(at, Qt::AlignCenter, text);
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
    QList<ListQuery::Filter> fields;
    for (size_t c = 0; c < edits_.size(); ++c) {
        const int column = int(c);
        const QString text = edits_[c]->text();
        const bool derived = source_ && source_->isDerivedColumn(column);
        // The list's own fields are searched where the rows are, not only among those read.
        if (filter_) filter_->setColumnPattern(column, derived ? text : QString());
        if (!derived && !text.trimmed().isEmpty())
            fields.append({source_->dataset().fieldNames().value(column), text});
    }
    if (fields.size() == fieldFilters_.size() &&
        std::equal(
            fields.begin(), fields.end(), fieldFilters_.begin(),
            [](const auto& a, const auto& b) { return a.field == b.field && a.text == b.text; }))
        return;
    fieldFilters_ = fields;
    emit fieldFiltersChanged();
}

void GridView::showRow(int row) {
    if (!source_ || row < 0 || row >= source_->rowCount()) return;
    const QModelIndex at = filter_->mapFromSource(source_->index(row, 0));
    if (at.isValid()) scrollTo(at);
}

QList<int> GridView::selectedDatasetRows() const {
    QList<int> rows;
    if (!filter_ || !selectionModel()) return rows;
    QModelIndexList chosen = selectionModel()->selectedRows();
    if (chosen.isEmpty() && currentIndex().isValid()) chosen << currentIndex();
    for (const QModelIndex& at : std::as_const(chosen)) rows << filter_->mapToSource(at).row();
    return rows;
}

void GridView::commitEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = viewport()->focusWidget();
    if (!editor || editor == viewport()) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
