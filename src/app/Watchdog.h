#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

// systemd's watchdog (WatchdogSec= in the unit): WATCHDOG=1 goes out only
// from the thread that runs the engine, so a dispatcher stuck anywhere stops
// sending it and systemd restarts the service. Two ways reach it: the timer,
// which fires while that thread's event loop runs (between ticks, in the
// pause between rows), and kick(), which the thread's own loops and waits
// call through reportAlive() (core/Liveness.h) while the event loop cannot
// run. Without WATCHDOG_USEC for this process it does nothing.
class Watchdog : public QObject {
    Q_OBJECT

public:
    explicit Watchdog(QObject* parent = nullptr);
    ~Watchdog() override;

    bool enabled() const { return period_.count() > 0; }
    std::chrono::microseconds period() const { return period_; }

    // Starts the timer on the thread this object lives on and makes it the
    // sink of reportAlive(). Call it on that thread: after moveToThread(),
    // from the thread's started signal or a queued call.
    void start();

    // WATCHDOG=1, at most every quarter period; safe from any thread but
    // meant for the engine's.
    static void kick() noexcept;

private:
    std::chrono::microseconds period_{0};
    QTimer* timer_;  // a child: it moves with the object
};
