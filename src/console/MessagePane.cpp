/*
 * Shows a MessageLog in a tree view set up as a flat table with whole-row, multi-row selection and
 * a Copy action on both the copy shortcut and the context menu. add passes each message to the
 * log, counts errors and warnings that arrive while the pane is hidden and reports the new count,
 * and signals newLine only for lines the log did not fold into a repeat. showEvent sets the count
 * back to zero when the pane is shown.
 */
#include "console/MessagePane.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/UiTexts.h"

namespace {
constexpr TextDef kCopy{u"Text.Copy", u"Kopyala"};
constexpr TextDef kPaneName{u"Text.PaneName", u"Mesajlar"};  // what a screen reader says
}  // namespace

MessagePane::MessagePane(QWidget* parent)
    : QWidget(parent), log_(new MessageLog(this)), view_(new QTreeView(this)) {
    setObjectName(QStringLiteral("MessagePane"));
    view_->setObjectName(QStringLiteral("MessageView"));
    view_->setAccessibleName(kPaneName.text());
    view_->setModel(log_);
    view_->setRootIsDecorated(false);
    // Safe since the model turns line breaks into a mark, so every row is one line high.
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = view_->header();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(MessageLog::Time, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(MessageLog::LevelColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(MessageLog::Count, QHeaderView::ResizeToContents);
    auto* copy = new QAction(view_);
    setLocalizedText(copy, kCopy);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut fires only while the view has focus, so it does not take the copy key from
    // other widgets.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &MessagePane::copySelection);
    view_->addAction(copy);
    // The view's actions, here only Copy, make up its context menu.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

void MessagePane::add(MessageLog::Level level, const QString& text) {
    const bool isNew = log_->add(level, text);
    // Warnings count too: a refused row or a provider outage needs a look as much.
    if (level != MessageLog::Level::Information && !isVisible())
        emit unseenErrorsChanged(++unseen_);
    if (isNew) emit newLine(level, text);
}

void MessagePane::copySelection() {
    QList<int> rows;
    // With whole-row selection, selectedRows gives one index per selected row.
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) rows << index.row();
    if (rows.isEmpty())
        for (int row = 0; row < log_->size(); ++row) rows << row;
    // Sorted so the copied lines follow the list's order whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    QGuiApplication::clipboard()->setText(log_->textOf(rows));
}

void MessagePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Nothing is emitted when there was nothing to clear.
    if (unseen_ == 0) return;
    unseen_ = 0;
    emit unseenErrorsChanged(0);
}
