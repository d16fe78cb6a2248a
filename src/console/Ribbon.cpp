/*
 * Builds a ribbon from a tab bar over a stack of pages; tab and page indexes stay equal because
 * addPage appends to both in step. Groups go into a page's row either before its closing stretch
 * (left side) or after it (right side). A tab change first passes an optional guard that can put
 * the tab bar back on the page still shown. Accepted changes, resizes and language changes call
 * fitPage, which shrinks the shown page's groups until the page fits.
 */
#include "console/Ribbon.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "console/RibbonGroup.h"
#include "core/TextCatalog.h"

Ribbon::Ribbon(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), pages_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_->setObjectName(QStringLiteral("ribbonTabs"));
    tabs_->setAccessibleName(tx(u"Text.Ribbon", u"Şerit"));
    tabs_->setFocusPolicy(Qt::StrongFocus);
    // F10 takes the keyboard to the ribbon's tabs (the arrows change the page,
    // Tab goes on to its commands), as in other ribbon programs.
    auto* toTabs = new QAction(this);
    toTabs->setObjectName(QStringLiteral("ribbonKeyboard"));
    toTabs->setShortcut(Qt::Key_F10);
    toTabs->setShortcutContext(Qt::WindowShortcut);
    addAction(toTabs);
    connect(toTabs, &QAction::triggered, tabs_,
            [this] { tabs_->setFocus(Qt::ShortcutFocusReason); });
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    layout->addWidget(tabs_);
    pages_->setFrameShape(QFrame::StyledPanel);
    // The starting height; fitPage raises it when a page needs more and never sets it below this.
    pages_->setFixedHeight(92);
    // The pages never hold the window wide: their groups shrink instead.
    pages_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(pages_);
    connect(tabs_, &QTabBar::currentChanged, this, &Ribbon::onTabChanged);
}

int Ribbon::addPage(const QString& objectName, const QString& caption) {
    auto* page = new QWidget(pages_);
    page->setObjectName(objectName);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    row->addStretch(1);
    const int index = pages_->addWidget(page);
    // Blocked so that adding the first tab, which makes it current, never reaches onTabChanged;
    // the bar is then put back on the page the stack shows.
    const QSignalBlocker block(tabs_);
    // Language files reach a page's tab by the page's name.
    tabs_->setTabData(tabs_->addTab(caption), objectName);
    tabs_->setCurrentIndex(shown_);
    return index;
}

QWidget* Ribbon::page(int index) const { return pages_->widget(index); }

RibbonGroup* Ribbon::addGroup(int page, const QString& objectName, const QString& caption) {
    auto* row = static_cast<QHBoxLayout*>(pages_->widget(page)->layout());
    auto* group = new RibbonGroup(objectName, caption, pages_->widget(page));
    // Before the stretch that closes the left-aligned groups.
    int at = 0;
    while (at < row->count() && !row->itemAt(at)->spacerItem()) ++at;
    // For a row of A, B, the stretch, then R, the search stops at 2, so left groups keep the order
    // they were added in.
    row->insertWidget(at, group);
    return group;
}

RibbonGroup* Ribbon::addGroupRight(int page, const QString& objectName, const QString& caption) {
    auto* row = static_cast<QHBoxLayout*>(pages_->widget(page)->layout());
    auto* group = new RibbonGroup(objectName, caption, pages_->widget(page));
    // After the stretch, so right-aligned groups line up left to right in the order added.
    row->addWidget(group);
    return group;
}

RibbonGroup* Ribbon::group(const QString& objectName) const {
    return findChild<RibbonGroup*>(objectName);
}

int Ribbon::currentIndex() const { return tabs_->currentIndex(); }

void Ribbon::setCurrentIndex(int index) { tabs_->setCurrentIndex(index); }

void Ribbon::onTabChanged(int index) {
    // A refused change restores shown_ with signals blocked so this slot is not re-entered; the
    // stack, shown_ and currentChanged stay untouched.
    if (guard_ && !guard_(index)) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(shown_);
        return;
    }
    shown_ = index;
    pages_->setCurrentIndex(index);
    fitPage();
    emit currentChanged(index);
}

void Ribbon::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPage();
}

// Another language brings other widths.
void Ribbon::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    narrowest_ = 0;
    // Zero makes the next fitPage measure every page again; queued so it runs after this event has
    // been handled.
    QTimer::singleShot(0, this, &Ribbon::fitPage);
}

QList<RibbonGroup*> Ribbon::groupsOf(QWidget* page) const {
    return page->findChildren<RibbonGroup*>(Qt::FindDirectChildrenOnly);
}

int Ribbon::pageWidth(QWidget* page, RibbonGroup::Fit fit) const {
    // Leaves the groups in this fit, so the last call for the shown page decides the fit it keeps;
    // measuring every page leaves hidden pages icons-only until shown.
    for (RibbonGroup* g : groupsOf(page)) g->setFit(fit);
    page->layout()->activate();
    return page->sizeHint().width();
}

// The window is never narrower than the widest page with icons alone, so no
// command is ever cut off.
void Ribbon::fitPage() {
    const int frame = 2 * pages_->frameWidth();
    if (narrowest_ == 0) {
        for (int p = 0; p < pages_->count(); ++p)
            narrowest_ =
                std::max(narrowest_, pageWidth(pages_->widget(p), RibbonGroup::Fit::Icons));
        setMinimumWidth(narrowest_ + frame);
    }
    QWidget* page = pages_->currentWidget();
    if (!page) return;
    const int room = width() - frame;
    // The first fit within the room stays applied: for room 500, Full at 620 and SmallIcons at
    // 480, SmallIcons stays. When none fits, the loop ends having applied Icons.
    for (auto fit : {RibbonGroup::Fit::Full, RibbonGroup::Fit::SmallIcons, RibbonGroup::Fit::Icons})
        if (pageWidth(page, fit) <= room) break;
    // Taller captions (a larger font) take a taller ribbon.
    pages_->setFixedHeight(std::max(92, page->sizeHint().height() + frame));
}
