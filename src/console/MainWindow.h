#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "console/MessageLog.h"
#include "console/WindowParts.h"
#include "core/OperatorPanel.h"
#include "engine/EngineThread.h"

class DatasetModel;
class DataModule;
class HeadlessPanel;
class MessagePane;
class QSplitter;
class GridView;
class HotKey;
class LedgerColumn;
class ListLoader;
class PartsColumn;
class QAction;
class QLabel;
class QProgressBar;
class QTabBar;
class StatusAlerts;
class StatusFigures;
class StatusLabel;
class Ribbon;
class RibbonGroup;

// The operator's window: ribbon, list tabs, message grid, message pane and
// status bar. A view and a remote control of the engine on its own thread:
// commands are queued to it, its reports come back as signals. The lists are
// the window's own datasets (`fdm`, its own connection). The window's own
// commands answer with boxes; what a tick reports goes to the message pane.
class MainWindow : public QMainWindow, public OperatorPanel {
    Q_OBJECT

public:
    MainWindow(DataModule& fdm, EngineThread& engine, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Operator panel.
    // An engine's status, already in the chosen language.
    void setStatusText(const QString& text) override;
    void showStatus(const ShownText& text) override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;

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
    MessagePane* messagePane() const { return pane_; }
    // Where the pane's lines and the errors are written too (standard output
    // and error, or the journal), as the headless run writes them.
    void setLogStreams(std::FILE* out, std::FILE* err);
    // The status bar's count of errors not yet seen in the pane ("" when none).
    QString unseenErrorsText() const;

    // Ends the program as a service ends: no question, the engine finishes its
    // row (a waiting call gets its grace), the hot key is released.
    void shutDown();
    // The engine has set the database up: the window reads its settings and list.
    void engineStarted();

    // The jobs editor, shown modally by sbGorevler; the command is disabled until set.
    void setJobsEditor(std::function<void()> open);
    // Asked before the ribbon leaves its page (the definitions tab's guard).
    void setRibbonTabGuard(std::function<bool(int index)> guard);
    // What the pages set themselves up on.
    WindowParts parts();

    // Command handlers.
    void reloadList();
    void addMessage();
    void saveEdits();
    void setSending(bool pressed);
    void pollDeliveryNow();
    void openSettingsFile();
    void editConnection();
    void switchListPage(int index);
    void toggleMessagePane(bool shown);
    // Held rows go out again: the selected ones, or every held row once confirmed.
    void releaseHeldRows();
    LedgerColumn* ledgerColumn() const { return ledger_; }
    // Every read the window makes runs on this loader's reader thread.
    ListLoader* listLoader() const { return loader_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void placeOnScreen();
    void buildRibbon();
    void buildList();
    void buildStatusBar();
    void buildMessagePane();
    void connectEngine();
    // `clear`: the rows shown are the other tab's and go at once.
    void reopenList(bool clear = false);
    // "Yeni"'s row, once the list is open.
    void appendMessage(bool wasSending);
    void readTodaysSends();
    void showSendingState(const EngineState& state);
    void onEngineReport(ReportKind kind, const QString& text);
    void onTickStarted();
    void onTickFinished(bool ok, int pending);
    void onListLoaded(int count);
    void onRowMarked(const QString& key);
    void onReleased(const QStringList& keys);
    void onCallWaiting(const QString& key);
    void showCallWaiting();
    // A line of the message pane, also written to the log streams.
    void addLine(MessageLog::Level level, const QString& text);
    void showPartsOfTyped(const QString& text);
    void refreshLedger();
    void updateFigures();
    void noteTickMessage(MessageLog::Level level, const QString& text);
    // Runs a command; an error it raises goes to the standard error box.
    bool run(const std::function<void()>& command);

    DataModule& fdm_;
    EngineThread& engine_;
    ScopedOperatorPanel panelScope_{*this};
    Ribbon* ribbon_ = nullptr;
    QTabBar* tabDurum_ = nullptr;
    GridView* grid_ = nullptr;
    DatasetModel* listModel_ = nullptr;
    LedgerColumn* ledger_ = nullptr;
    ListLoader* loader_ = nullptr;
    PartsColumn* parts_ = nullptr;
    StatusLabel* statusPanel_ = nullptr;
    QProgressBar* progBar_ = nullptr;
    QLabel* progText_ = nullptr;
    StatusFigures* figures_ = nullptr;
    QLabel* lblSure_ = nullptr;
    StatusAlerts* alerts_ = nullptr;
    MessagePane* pane_ = nullptr;
    QSplitter* splitter_ = nullptr;
    HotKey* hotKey_ = nullptr;
    std::function<void()> jobsEditor_;
    std::unique_ptr<HeadlessPanel> log_;
    // The provider call that waits: its row, since when, and the status before it.
    QTimer callTimer_;
    QString callKey_;
    QElapsedTimer callClock_;
    ShownText statusBeforeCall_;
    ShownText callStatus_;
    ShownText status_;  // the status panel's text, as set

    bool shuttingDown_ = false;
    bool inTick_ = false;
    bool stoppedForNew_ = false;  // "Yeni" stopped sending; said until it starts again
    int tickErrors_ = 0;
    QSet<QString> notified_;  // texts a desktop notification told since the last clean tick
    int sentToday_ = 0;
    int partsToday_ = 0;
    QDate sentDay_;
    QDateTime lastCycle_;
    QDateTime nextTick_;
    QString lastError_;
    int pending_ = -1;
};
