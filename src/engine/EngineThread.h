#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "engine/Texts.h"

class Engine;
class DataModule;

// What the engine last said of its run state, as the window and the service see it.
struct EngineState {
    bool sendingOn = false;
    bool autoStart = false;
    bool standby = false;
    bool ticking = false;  // the timer is on with an interval that ticks
    int intervalMs = 0;
    // As the engine has them before it reads its settings.
    ShownText caption{Texts::kCaptionStart};
    ShownText progressText{Texts::kStopped};
    ShownText intervalLabel{Texts::kIntervalAtStart, {QStringLiteral("30")}};
};
Q_DECLARE_METATYPE(EngineState)

// How a text from the engine reaches the operator, as the operator panel's calls do.
enum class ReportKind { Status, Progress, Message, Error };

// The engine (run control, cycle, poll, jobs, dispatcher lock) on a worker
// thread of its own, with its own data module and so its own connection and
// HTTP clients. This object lives on the caller's thread: commands are queued
// to the engine, and everything the engine reports comes back as queued
// signals, so neither side ever waits for the other.
class EngineThread : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString iniPath;
        bool sendNow = false;  // sending on whatever auto-start says (headless)
        bool once = false;     // no timer ticks: the caller runs the one tick
        // Start-up ends (started(false)) when the provider account is not filled in.
        bool requireCredentials = false;
        // Called on the engine's thread once the engine exists (service hooks, benchmark).
        std::function<void(Engine&, DataModule&)> prepare;
    };

    explicit EngineThread(QObject* parent = nullptr);
    ~EngineThread() override;

    // Starts the thread: settings, schema, service addresses, the show step.
    void start(Options options);
    bool isRunning() const;

    // Commands. A failure reaches commandFailed, not the message pane.
    void startSending();
    // The stop request is set at once, so a waiting call ends within its grace.
    void stopSending();
    void setAutoStart(bool on);
    void pollNow();
    // Held rows (by key) go out again at the next cycle; answered by released().
    void releaseHeld(const QStringList& keys);
    void runTick();
    // Stop request, sending off, no further row; waits up to `wait` for the
    // engine to finish its row and end. True when the thread ended in time.
    bool shutdown(std::chrono::milliseconds wait);

    const EngineState& state() const { return state_; }
    // How long destruction waits for the engine to end (default 5 s); a
    // thread still busy then is left to the process's exit, cut off from
    // this object.
    void setExitGrace(std::chrono::milliseconds grace) { exitGrace_ = grace; }

signals:
    void report(ReportKind kind, const QString& text);
    // The operator's own command failed: the answer to that command.
    void commandFailed(const QString& text);
    void stateChanged(const EngineState& state);
    // Start-up done; false when it could not go on. `pending`: as after a tick.
    void started(bool ok, int pending);
    void tickStarted();
    // The engine read its list of pending rows anew (jobs ran first): `count` rows.
    void listLoaded(int count);
    // `pending`: rows still pending after the tick, -1 when unknown; `sent`:
    // rows the tick sent and marked.
    void tickFinished(bool ok, int pending, int sent);
    // A row went out and its mark was written (the key of the message row).
    void rowMarked(const QString& key);
    // A row's provider call began (its key) or ended (an empty key).
    void callWaiting(const QString& key);
    // The answer to releaseHeld: the keys whose hold was lifted.
    void released(const QStringList& keys);
    void finished();

private:
    class Worker;
    class Outlet;
    void queue(std::function<void(Worker&)> call);

    // A thread of our own, joined: Qt's wait() returns before the thread's
    // own clean-up (OpenSSL's, Qt's per-thread data) has run, and a process
    // that exits meanwhile frees what that clean-up still uses.
    std::thread thread_;
    std::future<void> ended_;   // ready once the engine's event loop has returned
    Worker* worker_ = nullptr;  // lives on thread_
    std::shared_ptr<Outlet> outlet_;
    std::chrono::milliseconds exitGrace_{5000};
    EngineState state_;
};
