#pragma once

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class RibbonGroup;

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

private:
    void onTabChanged(int index);

    QTabBar* tabs_;
    QStackedWidget* pages_;
    std::function<bool(int)> guard_;
    int shown_ = 0;
};
