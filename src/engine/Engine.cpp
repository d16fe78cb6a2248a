#include "engine/Engine.h"

#include <limits>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/StopRequest.h"
#include "engine/DeliveryPoll.h"
#include "engine/Texts.h"
#include "settings/Settings.h"
#include "store/DataModule.h"
#include "store/DeliveryLedger.h"

namespace {
int secondsToMs(int seconds) {
    constexpr int kMax = std::numeric_limits<int>::max() / 1000;
    return std::clamp(seconds, -kMax, kMax) * 1000;
}
}  // namespace

Engine::Engine(DataModule& fdm, QObject* parent)
    : QObject(parent),
      fdm_(fdm),
      cycle_(fdm, poster_, {[this] { return sendingOn_; }, &timer_}),
      lock_(fdm.db) {
    connect(&timer_, &SendTimer::timeout, this, [this] { runTick(); });
    // Lost within a cycle (a lease expired while frozen, a session gone):
    // no further row goes, and the operator hears it at once.
    cycle_.setStillHolds([this] {
        const QString& table = fdm_.settings().tableName;
        if (lock_.stillHeld(table)) return true;
        OperatorPanel::current().showMessage(Texts::tableLostInCycle(table));
        return false;
    });
}

void Engine::startUp(bool startSending) {
    const QString iniPath = fdm_.settings().iniPath;
    const QString raw = readSetting(iniPath, Keys::TimerInterval);
    bool ok = false;
    const int seconds = raw.toInt(&ok);
    if (!ok) raiseError(QStringLiteral("'%1' is not a valid integer value").arg(raw));
    timer_.setInterval(secondsToMs(seconds));
    intervalLabel_ = {Texts::kInterval, {raw}};
    emit intervalLabelChanged();
    autoStart_ = readSetting(iniPath, Keys::AutoStart) == u"1";
    emit autoStartChanged(autoStart_);
    setSendingOn(startSending || autoStart_);
    sayStrayStatuses();
    applySendingState();
}

// Said once a start: such rows are sent by nobody and shown by no list.
void Engine::sayStrayStatuses() {
    try {
        if (const int rows = fdm_.strayStatusCount(); rows > 0)
            OperatorPanel::current().showMessage(
                Texts::strayStatuses(fdm_.settings().tableName, fdm_.settings().statusField, rows));
    } catch (const std::exception&) {
        // The tick says what is wrong with the table.
    }
}

void Engine::setSendingOn(bool on) {
    sendingOn_ = on;
    emit sendingStateChanged();
}

void Engine::applySendingState() {
    const AppSettings& s = fdm_.settings();
    if (s.userName.isEmpty() || s.password.isEmpty()) raiseError(Texts::kCredentialsMissing.text());
    timer_.setEnabled(sendingOn_);
    if (timer_.isEnabled()) {
        progressText_ = {Texts::kRunning};
        caption_ = {Texts::kCaptionStop};
    } else {
        progressText_ = {Texts::kStopped};
        caption_ = {Texts::kCaptionStart};
        // Another dispatcher may take the table over while this one is stopped.
        lock_.release();
        standby_ = false;
    }
    emit sendingStateChanged();
}

void Engine::setAutoStart(bool pressed) {
    autoStart_ = pressed;
    writeSetting(fdm_.settings().iniPath, Keys::AutoStart,
                 pressed ? QStringLiteral("1") : QStringLiteral("0"));
    emit autoStartChanged(autoStart_);
}

void Engine::pollNow() { PollDeliveryStatus(fdm_, &stopRequested_); }

QStringList Engine::releaseHeld(const QStringList& keys) {
    DeliveryLedger ledger(fdm_.db);
    const QString table = tableIdentity(fdm_.settings().tableName);
    QStringList released;
    for (const QString& key : keys)
        if (ledger.release(table, key)) released << key;
    return released;
}

void Engine::tick() {
    reopenReplacedDatabase();
    if (!holdMessageTable()) return;
    cycle_.sendPending();
    if (!stopRequested_ && !processStopRequested()) PollDeliveryStatus(fdm_, &stopRequested_);
}

bool Engine::runTick() {
    emit tickStarted();
    bool ok = true;
    try {
        tick();
    } catch (const std::exception& e) {
        OperatorPanel::current().showError(errorText(e));
        ok = false;
    }
    emit tickFinished(ok);
    return ok;
}

void Engine::requestStop() {
    stopRequested_ = true;
    sendingOn_ = false;
    timer_.setEnabled(false);
    lock_.release();
    emit sendingStateChanged();
}

// A deleted or replaced SQLite file would keep this engine on a file nobody
// else sees: the file at the configured path is opened again.
void Engine::reopenReplacedDatabase() {
    if (!fdm_.db.sqliteFileReplaced()) return;
    const QString file = fdm_.db.sqliteFile();
    fdm_.reopenDatabase();
    OperatorPanel::current().showMessage(Texts::databaseReplaced(file));
}

// Said once when another dispatcher holds the table, and once when this one
// takes over.
bool Engine::holdMessageTable() {
    QString holder;
    const bool held = lock_.acquire(fdm_.settings().tableName, &holder);
    OperatorPanel& panel = OperatorPanel::current();
    if (lock_.lockFileLost()) {
        panel.showMessage(Texts::lockFileLost(fdm_.settings().tableName));
        standby_ = false;
        return false;
    }
    if (held && standby_) panel.progress(Texts::tookOver(fdm_.settings().tableName));
    if (!held && !standby_)
        panel.showMessage(Texts::otherDispatcher(fdm_.settings().tableName, holder));
    standby_ = !held;
    return held;
}
