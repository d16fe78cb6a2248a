/*
 * Builds the service manager's status line from what the dispatcher reports. ready and tickDone
 * store the pending count, the last tick's sends and the day's total, then send STATUS with
 * statusLine. The panel's error count, sampled at each call, tells whether a tick raised a new
 * error.
 */
#include "app/ServiceStatus.h"

#include "app/ServiceManager.h"
#include "core/HeadlessPanel.h"

namespace {
void notify(const QString& state) { notifyServiceManager(state.toUtf8().constData()); }
}  // namespace

ServiceStatus::ServiceStatus(const HeadlessPanel& panel) : panel_(panel) {}

void ServiceStatus::ready(int pending) {
    pending_ = pending;
    errorsBefore_ = panel_.errorCount();
    notify(QStringLiteral("READY=1\nSTATUS=") + statusLine());
}

void ServiceStatus::tickDone(int pending, int sent, bool standby) {
    ticked_ = true;
    standby_ = standby;
    pending_ = pending;
    lastTick_ = sent;
    today_.add(sent);
    // Only an error counted during this tick is shown, and a tick with none clears the earlier
    // one.
    tickError_ = panel_.errorCount() != errorsBefore_ ? panel_.lastError() : QString();
    errorsBefore_ = panel_.errorCount();
    notify(QStringLiteral("STATUS=") + statusLine());
}

void ServiceStatus::stopping() { notify(QStringLiteral("STOPPING=1\nSTATUS=stopping")); }

QString ServiceStatus::statusLine() const {
    const QString last = standby_  ? QStringLiteral("standing by (another Telvora is sending)")
                         : ticked_ ? QStringLiteral("last cycle: %1 sent").arg(lastTick_)
                                   : QStringLiteral("no cycle yet");
    QString line = QStringLiteral("%1; today: %2 sent; pending: %3")
                       .arg(last)
                       .arg(today_.value())
                       .arg(pending_ < 0 ? QStringLiteral("?") : QString::number(pending_));
    if (!tickError_.isEmpty())
        line += QStringLiteral("; error: ") + QString(tickError_).replace(u'\n', u' ');
    return line;
}
