// Window figures on the offscreen platform over a temporary SQLite database
// of 100,000 pending and 1,000,000 sent rows (by default): how long each
// list tab takes to show its first rows, memory after the sent tab, what a
// keystroke in the filter row costs the window, how far back a filter finds
// a row, and the longest the window's event loop was held meanwhile (a
// watchdog timer every 2 ms notes the largest gap between its ticks).
//
//   build/bench_window [PENDING SENT]
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "BenchMemory.h"
#include "console/DatasetModel.h"
#include "console/GridView.h"
#include "console/ListLoader.h"
#include "console/MainWindow.h"
#include "console/MessageBox.h"
#include "engine/EngineThread.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {
// Rows numbered from `first`, status `status`, in one statement.
void fill(DataModule& fdm, int first, int rows, int status) {
    fdm.db.execute(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT '5321' || printf('%07d', i), "
            "'Sayın misafirimiz, rezervasyonunuz ' || i || ' onaylandı', ? FROM n"),
        {first, first + rows - 1, status});
}

// The largest gap between two ticks of a 2 ms timer on the window's thread.
class Watchdog {
public:
    Watchdog() {
        timer_.setInterval(2);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, clock_.nsecsElapsed() / 1e6);
            clock_.restart();
        });
    }
    void start() {
        worst_ = 0;
        clock_.start();
        timer_.start();
    }
    double worst() const { return worst_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double worst_ = 0;
};

// Runs the event loop until `done` holds (or 120 s); returns the milliseconds taken.
double waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return t.nsecsElapsed() / 1e6;
}

void settle(MainWindow& window) {
    waitFor([&] { return !window.listLoader()->isReading(); });
    window.grid()->viewport()->repaint();
}

// One key typed into an edit as the keyboard types it: the time its events take.
double typeKey(QLineEdit* edit, QChar key) {
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(key));
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    return t.nsecsElapsed() / 1e6;
}

struct Typed {
    double key = 0;    // the slowest keystroke's own events
    double shown = 0;  // from the last key to the filtered list on screen
    int rows = 0;
};

Typed typeFilter(MainWindow& window, QLineEdit* edit, const QString& text) {
    Typed typed;
    edit->clear();
    settle(window);
    for (QChar c : text) {
        typed.key = std::max(typed.key, typeKey(edit, c));
        QApplication::processEvents();
    }
    QElapsedTimer t;
    t.start();
    // The pause in typing, then the read; the list's reset ends it.
    waitFor([&] {
        const auto filters = window.grid()->fieldFilters();
        return !filters.isEmpty() && filters.first().text == text;
    });
    settle(window);
    typed.shown = t.nsecsElapsed() / 1e6;
    typed.rows = window.grid()->model()->rowCount();
    return typed;
}

void run(int pending, int sent) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Telvora.Ini"));
    writeSetting(ini, "Acilis", "Tarama Otomatik Aktif", "0");
    writeSetting(ini, "SMS", "SMS Username", "otel");
    writeSetting(ini, "SMS", "SMS Password", "gizli");
    DataModule fdm(ini);
    fdm.startUp();
    QElapsedTimer t;
    t.start();
    fill(fdm, 1, sent, 1);
    fill(fdm, sent + 1, pending, 0);
    std::printf("database: %d pending, %d sent rows, filled in %.1f s\n", pending, sent,
                t.elapsed() / 1000.0);
    EngineThread engine;  // not started: the window alone is measured
    MainWindow window(fdm, engine);
    window.show();
    QApplication::processEvents();
    const double startRss = memoryMiB().first;
    Watchdog watchdog;
    watchdog.start();
    double worst = 0;
    const auto phase = [&](const char* what, double ms, const QString& more = {}) {
        worst = std::max(worst, watchdog.worst());
        std::printf("%-44s %9.1f ms   longest stall %6.1f ms%s\n", what, ms, watchdog.worst(),
                    more.toUtf8().constData());
        watchdog.start();
    };
    const auto rows = [&] { return window.grid()->model()->rowCount(); };
    // Ten pages more, as the grid asks for them when scrolled to its end.
    const auto scrollPages = [&](const char* what) {
        QElapsedTimer clock;
        clock.start();
        for (int page = 0; page < 10; ++page) {
            const int before = rows();
            window.grid()->scrollToBottom();
            waitFor([&] {
                return rows() > before ||
                       (!window.listLoader()->isReading() && !window.listModel()->canFetchMore({}));
            });
        }
        window.grid()->viewport()->repaint();
        phase(what, clock.nsecsElapsed() / 1e6, QStringLiteral("   (%1 rows)").arg(rows()));
        window.grid()->scrollToTop();
        settle(window);
    };

    t.restart();
    window.engineStarted();  // the window reads its list as at start-up
    double ms = waitFor([&] { return rows() > 0; });
    window.grid()->viewport()->repaint();
    phase("pending tab: first rows shown", ms, QStringLiteral("   (%1 rows)").arg(rows()));
    settle(window);
    const double pendingRss = memoryMiB().first;
    scrollPages("pending tab: 10 more pages by scrolling");

    window.command(QStringLiteral("btnfilitre"))->trigger();
    const int telColumn = window.listModel()->dataset().fieldIndex(QStringLiteral("TEL"));
    QLineEdit* tel = window.grid()->filterEdit(telColumn);
    // Each text typed key by key: the slowest key, then when its list showed.
    const auto filterPhases = [&](const char* tab, QLineEdit* edit, const QStringList& texts) {
        for (const QString& text : texts) {
            const Typed typed = typeFilter(window, edit, text);
            phase(qPrintable(QStringLiteral("%1, TEL filter \"%2\": slowest key").arg(tab, text)),
                  typed.key,
                  QStringLiteral("   list shown %1 ms later, %2 rows")
                      .arg(typed.shown, 0, 'f', 0)
                      .arg(typed.rows));
        }
    };
    filterPhases("pending", tel,
                 {QStringLiteral("5"), QStringLiteral("53210"),
                  QStringLiteral("%1").arg(5321'0000000LL + sent + pending / 2)});
    tel->clear();
    window.grid()->applyFilter();
    settle(window);
    watchdog.start();

    t.restart();
    window.tabDurum()->setCurrentIndex(1);
    ms = waitFor([&] { return rows() > 0; });
    window.grid()->viewport()->repaint();
    phase("sent tab: first rows shown", ms, QStringLiteral("   (%1 rows)").arg(rows()));
    settle(window);
    QApplication::processEvents();
    const double sentRss = memoryMiB().first;

    scrollPages("sent tab: 10 more pages by scrolling");

    QLineEdit* sentTel = window.grid()->filterEdit(telColumn);
    filterPhases("sent", sentTel, {QStringLiteral("5"), QStringLiteral("53210000003")});
    const auto [rss, peak] = memoryMiB();
    std::printf(
        "RSS: window shown %.1f MiB, pending tab %.1f MiB, sent tab %.1f MiB, at the end "
        "%.1f MiB (peak %.1f MiB)\n",
        startRss, pendingRss, sentRss, rss, peak);
    std::printf("longest stall of the window's event loop over the run: %.1f ms\n", worst);
}
}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBox::setAutoAnswer(MessageBox::Ok);
    const int pending = argc > 2 ? std::atoi(argv[1]) : 100000;
    const int sent = argc > 2 ? std::atoi(argv[2]) : 1000000;
    run(pending, sent);
    return 0;
}
