#pragma once

#include <QObject>
#include <QString>

#include "engine/SendCycle.h"
#include "engine/SendTimer.h"
#include "engine/Texts.h"
#include "gateways/HttpPost.h"
#include "store/DispatcherLock.h"

class DataModule;

// Run control: the sending timer, the start/stop state the window's start
// button shows, the show step, the tick (cycle, then poll) and the commands
// that drive them. Reaches the operator only through the panel.
class Engine : public QObject {
    Q_OBJECT

public:
    explicit Engine(DataModule& fdm, QObject* parent = nullptr);

    // Show step: interval, its label, auto-start, then the start/stop handler.
    // `startSending` switches sending on whatever auto-start says (headless).
    // Raises on a bad interval or missing credentials.
    void startUp(bool startSending = false);
    // Applies the state set with setSendingOn (timer, captions, lock). Raises
    // the credentials message when the user name or password is empty.
    void applySendingState();
    void setSendingOn(bool on);
    bool sendingOn() const { return sendingOn_; }
    // Writes the auto-start key at once; it counts from the next start.
    void setAutoStart(bool pressed);
    bool autoStart() const { return autoStart_; }
    // The manual poll command.
    void pollNow();
    // The operator sends held rows again: their ledger entries go, so each
    // leads the next cycle. Returns the keys released; a key that is no
    // longer held is skipped. Raises when the ledger cannot be changed.
    QStringList releaseHeld(const QStringList& keys);

    // One tick: the send cycle, then the poll, while this dispatcher holds the
    // message table (another one sending from it keeps this one on standby).
    // What the cycle lets through ends the tick before the poll and is raised.
    void tick();
    // True while another dispatcher holds the message table.
    bool onStandby() const { return standby_; }
    // A tick as the timer runs it: its error goes to the operator panel (the
    // window's message pane, or standard error and the journal headless).
    // Returns false when the tick ended with an error.
    bool runTick();

    // Headless shutdown: sending off, the row loop and the poll end after the
    // current row, no further poll runs.
    void requestStop();

    SendTimer& timer() { return timer_; }
    const SendTimer& timer() const { return timer_; }
    SendCycle& cycle() { return cycle_; }
    FormPoster& poster() { return poster_; }
    // In the chosen language with text(); kept as definitions so the window
    // can show them again in another.
    const ShownText& intervalLabel() const { return intervalLabel_; }
    const ShownText& progressText() const { return progressText_; }
    const ShownText& caption() const { return caption_; }

signals:
    // The start/stop state, its caption and progress text changed.
    void sendingStateChanged();
    void intervalLabelChanged();
    void autoStartChanged(bool on);
    // Around every tick the timer runs (the window shows a busy progress bar meanwhile).
    void tickStarted();
    void tickFinished(bool ok);

private:
    void sayStrayStatuses();
    bool holdMessageTable();
    void reopenReplacedDatabase();

    DataModule& fdm_;
    FormPoster poster_;
    SendTimer timer_;
    SendCycle cycle_;
    DispatcherLock lock_;
    bool sendingOn_ = false;
    bool autoStart_ = false;
    bool stopRequested_ = false;
    bool standby_ = false;
    ShownText intervalLabel_{Texts::kIntervalAtStart, {QStringLiteral("30")}};
    ShownText progressText_{Texts::kStopped};
    ShownText caption_{Texts::kCaptionStart};
};
