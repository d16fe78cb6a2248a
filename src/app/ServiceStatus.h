#pragma once

#include <QString>

#include "core/DailyCount.h"

class HeadlessPanel;

// What systemd shows for the headless dispatcher: sd_notify READY once
// start-up is done, then a one-line STATUS after every tick. Without a
// notify socket (not started by systemd) the calls do nothing.
class ServiceStatus {
public:
    explicit ServiceStatus(const HeadlessPanel& panel);

    // Today's sends before this process started, read from the database.
    void countedBefore(int sent) { today_.set(sent); }
    void ready(int pending);
    // After a tick: the rows it sent, the pending rows and its error, if any.
    void tickDone(int pending, int sent, bool standby);
    void stopping();

    // "last cycle: 2 sent; today: 15 sent; pending: 3" and "; error: …", or
    // "standing by (another Telvora is sending); ..." while on standby.
    QString statusLine() const;

private:
    const HeadlessPanel& panel_;
    bool ticked_ = false;
    bool standby_ = false;
    int pending_ = -1;
    int lastTick_ = 0;
    DailyCount today_;
    int errorsBefore_ = 0;
    QString tickError_;
};
