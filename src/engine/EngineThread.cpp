#include "engine/EngineThread.h"

#include <QEventLoop>
#include <QSqlQuery>
#include <QThread>
#include <mutex>
#include <utility>

#include "core/Errors.h"
#include "core/Liveness.h"
#include "core/OperatorPanel.h"
#include "core/StopRequest.h"
#include "engine/Engine.h"
#include "engine/Texts.h"
#include "gateways/GatewayRegistry.h"
#include "settings/Settings.h"
#include "store/DataModule.h"
#include "store/Identifiers.h"

namespace {
constexpr TextDef kIntervalFallback{u"Text.IntervalNotANumber",
                                    u"\"Veritabanı Kontral Aralığı (Sn)\" bir tam sayı değil; "
                                    u"gönderim %1 ms aralıkla çalışıyor."};
constexpr TextDef kIntervalNeverTicks{u"Text.IntervalNeverTicks",
                                      u"\"Veritabanı Kontral Aralığı (Sn)\" 0 veya daha küçük: "
                                      u"gönderim açık görünür ama hiç çalışmaz."};

// -1 when the database cannot say (the tick's own error tells why).
int pendingRows(DataModule& fdm) {
    const AppSettings& s = fdm.settings();
    if (!isSafeIdentifier(s.tableName) || !isSafeIdentifier(s.statusField)) return -1;
    try {
        QSqlQuery q = fdm.db.select(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=0").arg(s.tableName, s.statusField));
        return q.next() ? q.value(0).toInt() : -1;
    } catch (const std::exception&) {
        return -1;
    }
}
}  // namespace

// The worker's only way to its owner. The owner cuts it before it goes, so
// a worker that outlives it (in a call that ignored the stop) never emits
// into a destroyed object; an emit under way ends before the cut.
class EngineThread::Outlet {
public:
    explicit Outlet(EngineThread* owner) : owner_(owner) {}

    template <class Signal, class... Args>
    void emitSignal(Signal signal, const Args&... args) {
        std::lock_guard lock(mutex_);
        if (owner_) emit(owner_->*signal)(args...);
    }
    // The owner goes while the thread still runs: the worker is then the
    // thread's to delete once its loop has ended.
    void cut(Worker* orphan);
    // Called by the thread as its loop returns.
    void loopEnded();

private:
    std::mutex mutex_;
    EngineThread* owner_;
    Worker* orphan_ = nullptr;
    bool loopEnded_ = false;
};

// Lives on the engine's thread and is that thread's operator panel: every
// text becomes a queued signal of the owner.
class EngineThread::Worker : public QObject, public OperatorPanel {
public:
    explicit Worker(std::shared_ptr<Outlet> outlet) : out_(std::move(outlet)) {}

    void init(const Options& options);
    void finish();
    Engine* engine() { return engine_.get(); }
    // Runs a command; its error is the answer to the operator's command.
    void command(const std::function<void(Engine&)>& call);
    void releaseHeld(const QStringList& keys) {
        command([&](Engine& e) { tell(&EngineThread::released, e.releaseHeld(keys)); });
    }

    void setStatusText(const QString& text) override {
        tell(&EngineThread::report, ReportKind::Status, text);
    }
    void progress(const QString& text) override {
        tell(&EngineThread::report, ReportKind::Progress, text);
    }
    void showMessage(const QString& text) override {
        tell(&EngineThread::report, ReportKind::Message, text);
    }
    void showError(const QString& text) override {
        tell(&EngineThread::report, ReportKind::Error, text);
    }

private:
    void showStep(const Options& options);
    void publishState();

    template <class Signal, class... Args>
    void tell(Signal signal, const Args&... args) {
        out_->emitSignal(signal, args...);
    }

    std::shared_ptr<Outlet> out_;
    std::unique_ptr<DataModule> fdm_;
    std::unique_ptr<Engine> engine_;
    // Counted here and told with the tick, so a headless run's main thread
    // does not wake for every row.
    int sentThisTick_ = 0;
};

void EngineThread::Worker::init(const Options& options) {
    OperatorPanel::install(this);  // for this thread only
    fdm_ = std::make_unique<DataModule>(options.iniPath);
    try {
        fdm_->startUp();
    } catch (const std::exception& e) {
        // Reported; start-up goes on, the next tick tries the database again.
        showError(errorText(e));
    }
    loadServiceAddresses(options.iniPath);
    // The show step's keys, read here too so that a first start refused for
    // missing credentials still leaves the complete template.
    for (const SettingKey* key : {&Keys::TimerInterval, &Keys::AutoStart})
        readSetting(options.iniPath, *key);
    const AppSettings& s = fdm_->settings();
    if (options.requireCredentials && (s.userName.isEmpty() || s.password.isEmpty())) {
        showError(Texts::kCredentialsMissing.text());
        tell(&EngineThread::started, false, -1);
        return;
    }
    engine_ = std::make_unique<Engine>(*fdm_);
    if (options.once) engine_->timer().setSuspended(true);
    connect(engine_.get(), &Engine::sendingStateChanged, this, [this] { publishState(); });
    connect(engine_.get(), &Engine::intervalLabelChanged, this, [this] { publishState(); });
    connect(engine_.get(), &Engine::autoStartChanged, this, [this] { publishState(); });
    connect(engine_.get(), &Engine::tickStarted, this,
            [this] { tell(&EngineThread::tickStarted); });
    connect(engine_.get(), &Engine::tickFinished, this, [this](bool ok) {
        publishState();
        tell(&EngineThread::tickFinished, ok, pendingRows(*fdm_), std::exchange(sentThisTick_, 0));
    });
    fdm_->messages.addListener([this](Dataset::Change change, int) {
        if (change == Dataset::Change::Reset && fdm_->messages.isOpen())
            tell(&EngineThread::listLoaded, fdm_->messages.recordCount());
    });
    engine_->cycle().setRowDone([this](const SendCycle::RowTiming&) {
        reportAlive();  // the watchdog hears from this thread between rows
        ++sentThisTick_;
        tell(&EngineThread::rowMarked, fdm_->messages.asString(fdm_->settings().keyField));
    });
    engine_->cycle().setCallWaiting(
        [this](const QString& key) { tell(&EngineThread::callWaiting, key); });
    if (options.prepare) options.prepare(*engine_, *fdm_);
    showStep(options);
    publishState();
    tell(&EngineThread::started, true, pendingRows(*fdm_));
}

// Without a window nobody could switch sending on later, so a bad interval
// leaves sending on at the default interval; the window reports it and waits.
void EngineThread::Worker::showStep(const Options& options) {
    try {
        engine_->startUp(options.sendNow);
    } catch (const std::exception& e) {
        showError(errorText(e));
        if (!options.sendNow) return;
        showMessage(kIntervalFallback.text({QString::number(engine_->timer().interval())}));
        engine_->setSendingOn(true);
        command([](Engine& engine) { engine.applySendingState(); });
    }
    if (options.sendNow && engine_->timer().interval() <= 0)
        showMessage(kIntervalNeverTicks.text());
}

void EngineThread::Worker::command(const std::function<void(Engine&)>& call) {
    if (!engine_) return;
    try {
        call(*engine_);
    } catch (const std::exception& e) {
        tell(&EngineThread::commandFailed, errorText(e));
    }
    publishState();
}

void EngineThread::Worker::publishState() {
    if (!engine_) return;
    const Engine& e = *engine_;
    EngineState state;
    state.sendingOn = e.sendingOn();
    state.autoStart = e.autoStart();
    state.standby = e.onStandby();
    state.ticking = e.timer().isEnabled() && e.timer().interval() > 0;
    state.intervalMs = e.timer().interval();
    state.caption = e.caption();
    state.progressText = e.progressText();
    state.intervalLabel = e.intervalLabel();
    tell(&EngineThread::stateChanged, state);
}

// The engine and its connection end on the thread that made them.
void EngineThread::Worker::finish() {
    if (engine_) engine_->requestStop();
    engine_.reset();
    fdm_.reset();
    OperatorPanel::install(nullptr);
    tell(&EngineThread::finished);
}

void EngineThread::Outlet::cut(Worker* orphan) {
    std::unique_lock lock(mutex_);
    owner_ = nullptr;
    if (!loopEnded_) {
        orphan_ = orphan;
        return;
    }
    lock.unlock();
    delete orphan;  // its loop has just ended: nothing on the thread uses it any more
}

void EngineThread::Outlet::loopEnded() {
    Worker* orphan = nullptr;
    {
        std::lock_guard lock(mutex_);
        loopEnded_ = true;
        orphan = std::exchange(orphan_, nullptr);
    }
    delete orphan;
}

EngineThread::EngineThread(QObject* parent) : QObject(parent) {
    qRegisterMetaType<EngineState>();
    qRegisterMetaType<ReportKind>();
    // The last state is kept here for whoever asks between signals.
    connect(this, &EngineThread::stateChanged, this, [this](const EngineState& s) { state_ = s; });
}

EngineThread::~EngineThread() {
    // A thread still busy is left to end on its own, cut off from this object;
    // it deletes its worker as it ends.
    if (shutdown(exitGrace_)) return;
    outlet_->cut(std::exchange(worker_, nullptr));
    thread_.detach();
}

void EngineThread::start(Options options) {
    if (thread_.joinable()) return;
    outlet_ = std::make_shared<Outlet>(this);
    worker_ = new Worker(outlet_);
    std::promise<QThread*> adopted;
    std::future<QThread*> engineThread = adopted.get_future();
    std::promise<void> ended;
    ended_ = ended.get_future();
    // The thread keeps both promises: nothing it still touches goes with this frame.
    thread_ = std::thread(
        [adopted = std::move(adopted), ended = std::move(ended), outlet = outlet_]() mutable {
            QThread* self = QThread::currentThread();
            self->setObjectName(QStringLiteral("engine"));
            QEventLoop loop;  // made first: the thread's event dispatcher comes with it
            adopted.set_value(self);
            loop.exec();
            outlet->loopEnded();
            ended.set_value();
        });
    worker_->moveToThread(engineThread.get());
    queue([options = std::move(options)](Worker& w) { w.init(options); });
}

bool EngineThread::isRunning() const {
    return thread_.joinable() &&
           ended_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void EngineThread::queue(std::function<void(Worker&)> call) {
    if (!worker_) return;
    QMetaObject::invokeMethod(
        worker_, [w = worker_, call = std::move(call)] { call(*w); }, Qt::QueuedConnection);
}

void EngineThread::startSending() {
    queue([](Worker& w) {
        clearProcessStopRequest();
        w.command([](Engine& e) {
            e.setSendingOn(true);
            try {
                e.applySendingState();
            } catch (...) {
                e.setSendingOn(false);  // nothing sends: the button must not say otherwise
                throw;
            }
        });
    });
}

void EngineThread::stopSending() {
    // Seen at once by the row loop, the pause and a call waiting for its answer.
    requestProcessStop();
    queue([](Worker& w) {
        w.command([](Engine& e) {
            e.setSendingOn(false);
            e.applySendingState();
        });
        clearProcessStopRequest();
    });
}

void EngineThread::setAutoStart(bool on) {
    queue([on](Worker& w) { w.command([on](Engine& e) { e.setAutoStart(on); }); });
}

void EngineThread::pollNow() {
    queue([](Worker& w) { w.command([](Engine& e) { e.pollNow(); }); });
}

void EngineThread::releaseHeld(const QStringList& keys) {
    queue([keys](Worker& w) { w.releaseHeld(keys); });
}

void EngineThread::runTick() {
    queue([](Worker& w) {
        if (Engine* e = w.engine()) e->runTick();
    });
}

bool EngineThread::shutdown(std::chrono::milliseconds wait) {
    if (!thread_.joinable()) return true;
    requestProcessStop();
    queue([](Worker& w) {
        w.finish();
        QThread::currentThread()->quit();
    });
    // Still in a call that ignores the stop: both are left to the process's exit.
    if (ended_.wait_for(wait) != std::future_status::ready) return false;
    // The loop has returned; the join waits for the thread's own clean-up too.
    thread_.join();
    delete worker_;
    worker_ = nullptr;
    return true;
}
