#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "console/RibbonGroup.h"

class QHBoxLayout;
class QStackedWidget;
class QTabBar;

// A small ribbon: a tab bar over pages, each page a row of groups.
// Double-clicking a tab does nothing (the ribbon never folds).
class Ribbon : public QWidget {
    Q_OBJECT

public:
    explicit Ribbon(QWidget* parent = nullptr);

    // Returns the page's index.
    int addPage(const QString& objectName, const QString& caption);
    RibbonGroup* addGroup(int page, const QString& objectName, const QString& caption);
    // A group's alignment: right-aligned groups follow a stretch.
    RibbonGroup* addGroupRight(int page, const QString& objectName, const QString& caption);
    RibbonGroup* group(const QString& objectName) const;
    QWidget* page(int index) const;

    QTabBar* tabBar() const { return tabs_; }
    int currentIndex() const;
    void setCurrentIndex(int index);
    // Asked before a page change; false keeps the current page.
    void setTabGuard(std::function<bool(int index)> guard) { guard_ = std::move(guard); }

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onTabChanged(int index);
    // The groups of the page shown give up captions until the page fits.
    void fitPage();
    QList<RibbonGroup*> groupsOf(QWidget* page) const;
    // The page's width with its groups fitted so.
    int pageWidth(QWidget* page, RibbonGroup::Fit fit) const;

    QTabBar* tabs_;
    QStackedWidget* pages_;
    std::function<bool(int)> guard_;
    int shown_ = 0;
    int narrowest_ = 0;  // the widest page's width with icons alone; 0: to be measured
};
