#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <functional>

#include "core/OperatorPanel.h"

class DatasetModel;
class Engine;
class FDM;
class GridView;
class HotKey;
class QAction;
class QLabel;
class QProgressBar;
class QTabBar;
class Ribbon;
class RibbonGroup;

// The operator's window: ribbon, list tabs, message grid and status bar. It
// drives the engine it is handed and is the engine's operator panel.
class FMain : public QMainWindow, public OperatorPanel {
    Q_OBJECT

public:
    FMain(FDM& fdm, Engine& engine, QWidget* parent = nullptr);
    ~FMain() override;

    // Operator panel.
    void setStatusText(const QString& text) override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    void repaint() override;
    void processEvents() override;

    // Commands by their component names (LBTemizle, btnTarama, ...).
    QAction* command(const QString& name) const;
    Ribbon* ribbon() const { return ribbon_; }
    // Groups by name: grpSmsIslemleri, grpFiltre, grpProgram, grpTanimlar, grpGorunum.
    RibbonGroup* ribbonGroup(const QString& name) const;
    GridView* grid() const { return grid_; }
    DatasetModel* listModel() const { return listModel_; }
    QTabBar* tabDurum() const { return tabDurum_; }
    QString statusText() const;
    QString progressText() const;
    bool progressRunning() const;
    QString figuresText() const;
    HotKey* hotKey() const { return hotKey_; }

    // The jobs editor, shown modally by sbGorevler; the command is disabled until set.
    void setJobsEditor(std::function<void()> open);
    // Asked before the ribbon leaves its page (the definitions tab's guard).
    void setRibbonTabGuard(std::function<bool(int index)> guard);

    // Command handlers.
    void LBTemizleClick();
    void sbYeniClick();
    void SBKaydetClick();
    void btnTaramaClick(bool pressed);
    void dxBarButton2Click();
    void SBAyarClick();
    void sbOtelBaglantiClick();
    void TabDurumChange(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRibbon();
    void buildList();
    void buildStatusBar();
    void connectEngine();
    void FormShow();
    void reopenList();
    void showSendingState();
    void onTickStarted();
    void onTickFinished(bool ok);
    void onRowSent();
    void updateFigures();  // counts the pending rows, then shows
    void showFigures();
    void noteTickError(const QString& text);
    // Runs a command; an error it raises goes to the standard error box.
    bool run(const std::function<void()>& command);

    FDM& fdm_;
    Engine& engine_;
    ScopedOperatorPanel panelScope_{*this};
    Ribbon* ribbon_ = nullptr;
    QTabBar* tabDurum_ = nullptr;
    GridView* grid_ = nullptr;
    DatasetModel* listModel_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QProgressBar* progBar_ = nullptr;
    QLabel* progText_ = nullptr;
    QLabel* figures_ = nullptr;
    QLabel* lblSure_ = nullptr;
    HotKey* hotKey_ = nullptr;
    std::function<void()> jobsEditor_;

    bool shown_ = false;
    bool inTick_ = false;
    bool appendAfterTick_ = false;
    bool reopenAfterTick_ = false;
    int tickErrors_ = 0;
    int sentToday_ = 0;
    QDate sentDay_;
    QDateTime lastCycle_;
    QDateTime nextTick_;
    QString lastError_;
    int pending_ = -1;
};
