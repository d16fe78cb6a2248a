// Engine figures on SQLite with the provider simulator in-process and no pause
// between rows: engine time per row (the provider's answer time taken out) for
// growing lists, the delivery poll, start-up, and memory.
//
//   build/bench_engine [ROWS ...]      (default: 1000 10000 100000)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchMemory.h"
#include "ProviderSim.h"
#include "core/OperatorPanel.h"
#include "engine/DeliveryPoll.h"
#include "engine/Engine.h"
#include "gateways/GatewayRegistry.h"
#include "settings/Settings.h"
#include "store/FDM.h"

namespace {
class QuietPanel : public OperatorPanel {
public:
    void setStatusText(const QString&) override {}
    void progress(const QString&) override {}
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    void showError(const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
};

struct Site {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Telvora.Ini"));

    explicit Site(const ProviderSim& sim) {
        QFile f(ini);
        (void)f.open(QIODevice::WriteOnly);
        f.write(sim.servisAdresleriSection().toUtf8());
        f.close();
        WriteSetting(ini, "SMS", "SMS Username", "otel");
        WriteSetting(ini, "SMS", "SMS Password", "gizli");
        WriteSetting(ini, "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
        loadServiceAddresses(ini);
    }
};

void insertRows(FDM& fdm, int rows, int status) {
    fdm.DB.execute(
        QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n < %1) "
                       "INSERT INTO SMS (TEL, MESAJ, DURUM, OPERATORSMSID) SELECT '53200' || n, "
                       "'Sayın misafirimiz, "
                       "rezervasyonunuz onaylandı. ' || n, %2, 'ID-' || n FROM c")
            .arg(rows)
            .arg(status));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void benchCycle(const ProviderSim& sim, int rows, int alreadySent = 0) {
    Site site(sim);
    FDM fdm(site.ini);
    fdm.DataModuleCreate();
    if (alreadySent > 0) insertRows(fdm, alreadySent, 1);
    insertRows(fdm, rows, 0);
    Engine engine(fdm);
    engine.cycle().setRowWait(std::chrono::milliseconds(0));
    engine.setSendingOn(true);
    engine.btnTaramaClick();
    std::vector<double> engineMicros;
    engineMicros.reserve(size_t(rows));
    double engineTotal = 0;
    engine.cycle().setRowDone([&](const SendCycle::RowTiming& t) {
        const double us = double((t.total - t.provider).count()) / 1000.0;
        engineMicros.push_back(us);
        engineTotal += us;
    });
    QElapsedTimer wall;
    wall.start();
    const int sent = engine.cycle().LBAktarClick();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const auto [rss, hwm] = memoryMiB();
    const double maxMs = engineMicros.empty()
                             ? 0.0
                             : *std::max_element(engineMicros.begin(), engineMicros.end()) / 1000.0;
    std::printf("%9d  %12d  %7d  %10.1f  %10.1f  %13.0f  %6.1f  %9.1f  %8.1f\n", rows, alreadySent,
                sent, median(engineMicros), maxMs,
                engineTotal > 0 ? sent / (engineTotal / 1e6) : 0.0, seconds, rss, hwm);
    std::fflush(stdout);
}

void benchPoll(const ProviderSim& sim, int rows) {
    Site site(sim);
    FDM fdm(site.ini);
    fdm.DataModuleCreate();
    insertRows(fdm, rows, 1);
    QElapsedTimer wall;
    wall.start();
    PollDeliveryStatus(fdm);
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    std::printf(
        "poll over %d eligible rows: %.0f ms in all, %.0f us per row (provider round trip "
        "included)\n",
        rows, ms, ms * 1000.0 / rows);
}

void benchStartup(const ProviderSim& sim) {
    Site site(sim);
    for (const char* which : {"first start (file and schema created)", "later start"}) {
        QElapsedTimer t;
        t.start();
        FDM fdm(site.ini);
        fdm.DataModuleCreate();
        std::printf("start-up, %s: %.1f ms\n", which, double(t.nsecsElapsed()) / 1e6);
    }
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QuietPanel panel;
    ScopedOperatorPanel scope(panel);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 10000, 100000};

    ProviderSim sim;
    sim.setRecording(false);  // the figures are the engine's, not the simulator's log
    benchStartup(sim);
    std::printf(
        "\n  pending  already sent     sent  engine us  max row ms  engine rows/s  wall s    RSS "
        "MiB  peak MiB\n");
    std::printf("                                 (median, provider time excluded)\n");
    // Memory must not follow the rows already sent: the same small list twice.
    benchCycle(sim, 1000, 0);
    benchCycle(sim, 1000, 100000);
    for (int rows : sizes) benchCycle(sim, rows);
    std::printf("\n");
    benchPoll(sim, 10000);
    return 0;
}
