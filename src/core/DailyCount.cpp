/*
 * Stamps the count with its date; add restarts it when the clock's date differs, and value reads 0
 * then.
 */
#include "core/DailyCount.h"

#include <utility>

DailyCount::DailyCount(Today today) : today_(std::move(today)), day_(today_()) {}

void DailyCount::add(int n) {
    const QDate today = today_();
    if (today != day_) {
        day_ = today;
        count_ = 0;
    }
    count_ += n;
}

void DailyCount::set(int n) {
    day_ = today_();
    count_ = n;
}

int DailyCount::value() const { return today_() == day_ ? count_ : 0; }
