#include "app/Watchdog.h"

#include <systemd/sd-daemon.h>

#include <atomic>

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
    sd_notify(0, "WATCHDOG=1");
}
}  // namespace

Watchdog::Watchdog(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0) period_ = std::chrono::microseconds(usec);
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
    if (period > 0 && nowUs() - lastKickUs.load() >= period / 4) send();
}
