#include "app/ServiceStatus.h"

#include <systemd/sd-daemon.h>

#include <QSqlQuery>

#include "core/HeadlessPanel.h"
#include "engine/Engine.h"
#include "store/FDM.h"
#include "store/Identifiers.h"

namespace {
void notify(const QString& state) { sd_notify(0, state.toUtf8().constData()); }
}  // namespace

ServiceStatus::ServiceStatus(FDM& fdm, const Engine& engine, const HeadlessPanel& panel)
    : fdm_(fdm), engine_(engine), panel_(panel), day_(QDate::currentDate()) {}

void ServiceStatus::ready(const QString& status) {
    errorsBefore_ = panel_.errorCount();
    notify(QStringLiteral("READY=1\nSTATUS=") + status);
}

void ServiceStatus::tickDone() {
    const QDate today = QDate::currentDate();
    if (today != day_) {
        day_ = today;
        today_ = 0;
    }
    ticked_ = true;
    lastTick_ = rowsThisTick_;
    today_ += rowsThisTick_;
    rowsThisTick_ = 0;
    tickError_ = panel_.errorCount() != errorsBefore_ ? panel_.lastError() : QString();
    errorsBefore_ = panel_.errorCount();
    notify(QStringLiteral("STATUS=") + statusLine());
}

void ServiceStatus::stopping() { notify(QStringLiteral("STOPPING=1\nSTATUS=stopping")); }

QString ServiceStatus::statusLine() {
    const int pending = pendingRows();
    const QString last = engine_.onStandby()
                             ? QStringLiteral("standing by (another Telvora is sending)")
                         : ticked_ ? QStringLiteral("last cycle: %1 sent").arg(lastTick_)
                                   : QStringLiteral("no cycle yet");
    QString line = QStringLiteral("%1; today: %2 sent; pending: %3")
                       .arg(last)
                       .arg(today_)
                       .arg(pending < 0 ? QStringLiteral("?") : QString::number(pending));
    if (!tickError_.isEmpty())
        line += QStringLiteral("; error: ") + QString(tickError_).replace(u'\n', u' ');
    return line;
}

// -1 when the database cannot say (the tick's error tells why).
int ServiceStatus::pendingRows() {
    const AppSettings& s = fdm_.settings();
    if (!isSafeIdentifier(s.tableName) || !isSafeIdentifier(s.statusField)) return -1;
    try {
        QSqlQuery q = fdm_.DB.select(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=0").arg(s.tableName, s.statusField));
        return q.next() ? q.value(0).toInt() : -1;
    } catch (const std::exception&) {
        return -1;
    }
}
