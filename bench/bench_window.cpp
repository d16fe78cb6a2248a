// Window figures on the offscreen platform: opening a message list of N rows
// into the grid and showing it, scrolling to its end, and memory after it.
//
//   build/bench_window [ROWS ...]      (default: 100000)
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "BenchMemory.h"
#include "console/DatasetModel.h"
#include "console/FMain.h"
#include "console/GridView.h"
#include "console/MessageBox.h"
#include "engine/EngineThread.h"
#include "settings/Settings.h"
#include "store/FDM.h"

namespace {
void fill(FDM& fdm, int rows) {
    fdm.DB.execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < rows; ++i)
        fdm.DB.execute(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, 0)"),
                       {QStringLiteral("5321%1").arg(i, 6, 10, QLatin1Char('0')),
                        QStringLiteral("Sayın misafirimiz, rezervasyonunuz %1 onaylandı").arg(i)});
    fdm.DB.execute(QStringLiteral("COMMIT"));
}

void benchList(int rows) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Telvora.Ini"));
    writeSetting(ini, "Acilis", "Tarama Otomatik Aktif", "0");
    writeSetting(ini, "SMS", "SMS Username", "otel");
    writeSetting(ini, "SMS", "SMS Password", "gizli");
    FDM fdm(ini);
    fdm.DataModuleCreate();
    fill(fdm, rows);
    EngineThread engine;  // not started: the list alone is measured
    FMain window(fdm, engine);
    window.show();
    QApplication::processEvents();
    const double before = memoryMiB().first;

    QElapsedTimer t;
    t.start();
    window.command(QStringLiteral("LBTemizle"))->trigger();
    window.grid()->viewport()->repaint();
    QApplication::processEvents();
    const double openMs = t.nsecsElapsed() / 1e6;
    const auto [rss, peak] = memoryMiB();

    // Scrolling reads the snapshot in memory: the database is not asked again.
    t.restart();
    window.grid()->scrollToBottom();
    window.grid()->viewport()->repaint();
    QApplication::processEvents();
    const double scrollMs = t.nsecsElapsed() / 1e6;
    // A keystroke in the filter row: the pause in typing, then the filter and the repaint.
    window.command(QStringLiteral("btnfilitre"))->trigger();
    QLineEdit* tel = window.grid()->filterEdit(window.listModel()->dataset().fieldIndex("TEL"));
    double keyMs[2] = {0, 0};
    int shown = 0;
    for (const char* typed : {"5", "53212"}) {
        tel->setText(QString::fromLatin1(typed));
        t.restart();
        window.grid()->applyFilter();
        window.grid()->viewport()->repaint();
        QApplication::processEvents();
        keyMs[typed[1] ? 1 : 0] = t.nsecsElapsed() / 1e6;
        shown = window.grid()->model()->rowCount();
    }
    std::printf("%9d  %9d  %12.1f  %12.1f  %9.1f  %9.1f  %9.1f  %9.1f  %9.1f  %7d\n", rows,
                window.listModel()->rowCount(), openMs, scrollMs, rss, rss - before, peak,
                keyMs[0], keyMs[1], shown);
}
}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBox::setAutoAnswer(MessageBox::Ok);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100000};
    std::printf(
        "     rows  in grid  open+show ms  scroll end ms    RSS MiB  list MiB   peak MiB"
        "   key1 ms   key2 ms  matched\n");
    std::printf("(key ms: from the end of the pause in typing (%d ms) to the repainted list; "
                "key1 folds the column once, key2 uses what was folded)\n", 200);
    for (int rows : sizes) benchList(rows);
    return 0;
}
