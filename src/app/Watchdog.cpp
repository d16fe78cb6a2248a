/*
 * Two process-wide atomics hold the period and the last send time. This lets the static kick limit
 * its sends from any thread, while the timer sends every half period.
 */
#include "app/Watchdog.h"

#include <atomic>

#include "app/ServiceManager.h"
#include "core/Liveness.h"

namespace {
using Clock = std::chrono::steady_clock;
std::atomic<long long> periodUs{0};
std::atomic<long long> lastKickUs{0};

long long nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

void send() noexcept {
    lastKickUs.store(nowUs());
    notifyServiceManager("WATCHDOG=1");
}
}  // namespace

Watchdog::Watchdog(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    if (const auto period = serviceWatchdogPeriod()) period_ = *period;
    connect(timer_, &QTimer::timeout, this, [] { send(); });
}

Watchdog::~Watchdog() {
    setAliveSink(nullptr);
    periodUs.store(0);
}

void Watchdog::start() {
    if (!enabled()) return;
    periodUs.store(period_.count());
    setAliveSink(&Watchdog::kick);
    timer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(period_ / 2));
    send();
}

void Watchdog::kick() noexcept {
    const long long period = periodUs.load();
    // With a 10 s period, kick sends at most once every 2.5 s; a period of 0, before start or
    // after destruction, sends nothing.
    if (period > 0 && nowUs() - lastKickUs.load() >= period / 4) send();
}
