/*
 * Tests DailyCount through a clock lambda that returns a start date plus `day` days, so changing
 * `day` between steps moves the clock. Each step adds, sets or only reads, and then compares
 * value(). The rows cover midnight, skipped days, a clock set back a day and a count set from the
 * database.
 */
#include <QTest>

#include "core/DailyCount.h"

// "Sent today" starts again at midnight, whatever the counting side does.
class TestDailyCount : public QObject {
    Q_OBJECT

private slots:
    void countsTodayOnly_data();
    void countsTodayOnly();
};

namespace {
// One step: the day it runs on, the action taken, its amount and the value() expected afterwards.
struct Step {
    int day;    // days after the first
    char what;  // 'a': add, 's': set, 'v': read only
    int n;
    int expected;
};
}  // namespace
Q_DECLARE_METATYPE(QList<Step>)

void TestDailyCount::countsTodayOnly_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::newRow("adds within a day") << QList<Step>{{0, 'a', 3, 3}, {0, 'a', 2, 5}};
    QTest::newRow("read after midnight, before any send")
        << QList<Step>{{0, 'a', 7, 7}, {1, 'v', 0, 0}, {1, 'a', 1, 1}};
    QTest::newRow("the first add after midnight starts again")
        << QList<Step>{{0, 'a', 4, 4}, {1, 'a', 2, 2}, {1, 'a', 1, 3}};
    QTest::newRow("a day with no sends in between") << QList<Step>{{0, 'a', 4, 4}, {2, 'a', 1, 1}};
    // Going back a day also starts again: 5 on day 1 reads 0 on day 0.
    QTest::newRow("the clock put back a day") << QList<Step>{{1, 'a', 5, 5}, {0, 'v', 0, 0}};
    QTest::newRow("set from the database, then counted on")
        << QList<Step>{{0, 's', 107, 107}, {0, 'a', 1, 108}, {1, 'v', 0, 0}};
}

void TestDailyCount::countsTodayOnly() {
    QFETCH(QList<Step>, steps);
    const QDate first(2026, 12, 17);
    // Starts at the first step's day, so the count begins on that date.
    int day = steps.first().day;
    // The lambda captures `day` by reference, so the assignment at 453 moves the clock.
    DailyCount count([&] { return first.addDays(day); });
    for (const Step& step : steps) {
        day = step.day;
        if (step.what == 'a') count.add(step.n);
        if (step.what == 's') count.set(step.n);
        QCOMPARE(count.value(), step.expected);
    }
}

QTEST_GUILESS_MAIN(TestDailyCount)
#include "tst_dailycount.moc"
