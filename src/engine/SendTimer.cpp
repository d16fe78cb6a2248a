/*
 * Each setter stores its value, then apply restarts the QTimer at the interval when enabled,
 * unsuspended and positive, and stops it otherwise.
 */
#include "engine/SendTimer.h"

SendTimer::SendTimer(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &SendTimer::timeout);
}

void SendTimer::setEnabled(bool on) {
    enabled_ = on;
    apply();
}

void SendTimer::setInterval(int ms) {
    interval_ = ms;
    apply();
}

void SendTimer::setSuspended(bool on) {
    suspended_ = on;
    apply();
}

void SendTimer::apply() {
    if (enabled_ && !suspended_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}
