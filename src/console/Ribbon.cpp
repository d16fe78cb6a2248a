#include "console/Ribbon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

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
    pages_->setFixedHeight(92);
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
    row->insertWidget(at, group);
    return group;
}

RibbonGroup* Ribbon::addGroupRight(int page, const QString& objectName, const QString& caption) {
    auto* row = static_cast<QHBoxLayout*>(pages_->widget(page)->layout());
    auto* group = new RibbonGroup(objectName, caption, pages_->widget(page));
    row->addWidget(group);
    return group;
}

RibbonGroup* Ribbon::group(const QString& objectName) const {
    return findChild<RibbonGroup*>(objectName);
}

int Ribbon::currentIndex() const { return tabs_->currentIndex(); }

void Ribbon::setCurrentIndex(int index) { tabs_->setCurrentIndex(index); }

void Ribbon::onTabChanged(int index) {
    if (guard_ && !guard_(index)) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(shown_);
        return;
    }
    shown_ = index;
    pages_->setCurrentIndex(index);
    emit currentChanged(index);
}
