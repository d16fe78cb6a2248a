#pragma once

#include <QDate>
#include <functional>

// A count of today's events that starts again at local midnight: "sent
// today" in the window and in the service's status. The clock is a seam for
// tests; without one it is the system's local date.
class DailyCount {
public:
    using Today = std::function<QDate()>;

    explicit DailyCount(Today today = &QDate::currentDate);

    // Counted on today's date: what was counted on an earlier day is gone.
    void add(int n);
    // Today's count as told from elsewhere (the database after a restart).
    void set(int n);
    // 0 once the day has changed since the last add or set.
    int value() const;

private:
    Today today_;
    QDate day_;
    int count_ = 0;
};
