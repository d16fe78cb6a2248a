#pragma once

#include <functional>

class DatasetModel;
class GridView;
class QSplitter;
class QTabBar;
class QWidget;
class Ribbon;
class RibbonGroup;

// What the main window hands the pages it assembles (the list, the report,
// the definitions): each page sets itself up on these parts and never
// includes the window itself.
struct WindowParts {
    QWidget* window = nullptr;  // parent of the pages' commands and dialogs
    Ribbon* ribbon = nullptr;
    GridView* grid = nullptr;
    DatasetModel* listModel = nullptr;
    QTabBar* listTabs = nullptr;
    QSplitter* listSplitter = nullptr;  // the grid above, the message pane below
    std::function<RibbonGroup*(const QString& name)> ribbonGroup;
    // Asked before a ribbon tab opens; false keeps the current one.
    std::function<void(std::function<bool(int index)>)> setRibbonTabGuard;
    // What the "SMS Görevleri" command opens.
    std::function<void(std::function<void()>)> setJobsEditor;
};
