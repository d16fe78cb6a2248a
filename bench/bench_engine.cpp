// What a message costs Telvora, on SQLite with the provider simulator
// in-process and no pause between rows: CPU time of the engine's own thread
// (the simulator's threads are not counted) for the send cycle (reading the
// list, the provider call with its envelope, HTTP and parsing, the answer
// columns, the mark and the log row) and for the delivery poll, over HTTP and
// over HTTPS; start-up and memory besides.
//
//   build/bench_engine [--summary] [--http | --https] [ROWS ...]  (default: 1000 10000 100000)
//   --summary: only the figure lines of the given sizes, nothing already sent.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchMemory.h"
#include "ProviderSim.h"
#include "QuietPanel.h"
#include "engine/DeliveryPoll.h"
#include "engine/Engine.h"
#include "gateways/GatewayRegistry.h"
#include "net/HttpClient.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {
constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// CPU time of the calling thread, in microseconds.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct Site {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Telvora.Ini"));

    explicit Site(const ProviderSim& sim) {
        QFile f(ini);
        (void)f.open(QIODevice::WriteOnly);
        f.write(sim.servisAdresleriSection().toUtf8());
        f.close();
        writeSetting(ini, "SMS", "SMS Username", "otel");
        writeSetting(ini, "SMS", "SMS Password", "gizli");
        writeSetting(ini, "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
        loadServiceAddresses(ini);
    }
};

// Rows already sent carry a result, so the poll leaves them alone.
void insertRows(DataModule& fdm, int rows, int status) {
    fdm.db.execute(
        QStringLiteral(
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n < %1) "
            "INSERT INTO SMS (TEL, MESAJ, DURUM, OPERATORSMSID, OPERATORSMSRESULT) "
            "SELECT '532' || (1000000 + n), 'Sayın misafirimiz, rezervasyonunuz onaylandı. ' || "
            "n, %2, 'ID-' || n, CASE WHEN %2=1 THEN '1' END FROM c")
            .arg(rows)
            .arg(status));
}

// One send cycle over `rows` pending rows, then the poll over what it sent.
void benchCycle(const ProviderSim& sim, int rows, int alreadySent = 0) {
    Site site(sim);
    DataModule fdm(site.ini);
    fdm.startUp();
    if (alreadySent > 0) insertRows(fdm, alreadySent, 1);
    insertRows(fdm, rows, 0);
    Engine engine(fdm);
    engine.cycle().setRowWait(std::chrono::milliseconds(0));
    engine.setSendingOn(true);
    engine.applySendingState();
    QElapsedTimer wall;
    wall.start();
    const double cycleStart = threadCpuMicros();
    const int sent = engine.cycle().sendPending();
    const double cycleCpu = threadCpuMicros() - cycleStart;
    const double pollStart = threadCpuMicros();
    PollDeliveryStatus(fdm);
    const double pollCpu = threadCpuMicros() - pollStart;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const auto [rss, hwm] = memoryMiB();
    const double perCycle = sent > 0 ? cycleCpu / sent : 0.0;
    const double perPoll = sent > 0 ? pollCpu / sent : 0.0;
    std::printf("%7d  %12d  %7d  %9.0f  %9.0f  %9.0f  %7.1f  %8.1f  %8.1f\n", rows, alreadySent,
                sent, perCycle, perPoll, perCycle + perPoll, seconds, rss, hwm);
    std::fflush(stdout);
}

// The system's trust store plus the simulator's certificate, for this run
// only: a client loads as many certificates as it does in production.
QString trustStoreWith(const QTemporaryDir& dir, const QString& certFile) {
    const QString path = dir.filePath(QStringLiteral("trusted.pem"));
    QFile out(path), system(QString::fromLatin1(kSystemCaBundle)), cert(certFile);
    if (!out.open(QIODevice::WriteOnly) || !system.open(QIODevice::ReadOnly) ||
        !cert.open(QIODevice::ReadOnly))
        qFatal("cannot build the trust store for the HTTPS run");
    out.write(system.readAll() + '\n' + cert.readAll());
    return path;
}

// A simulator of each scheme; the HTTPS one's certificate trusted by its runs only.
struct Scheme {
    const char* name;
    ProviderSim sim;
    QTemporaryDir dir;
    QString caFile;

    Scheme(const char* label, ProviderSim::Mode mode) : name(label), sim(mode) {
        sim.setRecording(false);  // the figures are the engine's, not the simulator's log
        if (mode == ProviderSim::Mode::Https) caFile = trustStoreWith(dir, sim.caFile());
    }
};

void benchRun(Scheme& scheme, int rows, int alreadySent) {
    HttpClient::setDefaultCaFile(scheme.caFile);
    std::printf("%-6s  ", scheme.name);
    benchCycle(scheme.sim, rows, alreadySent);
    HttpClient::setDefaultCaFile(QString());
}

// Sizes grow across both schemes, so the memory columns (the process's) of
// one row compare with those of the row above.
void benchSchemes(const std::vector<Scheme*>& schemes, std::vector<int> sizes) {
    std::sort(sizes.begin(), sizes.end());
    std::printf("\nCPU of the engine's thread per message in us:\n");
    std::printf(
        "scheme  pending  already sent     sent   send+mark       poll      total   wall s   RSS "
        "MiB  peak MiB\n");
    // Memory must not follow the rows already sent: the smallest list twice.
    for (Scheme* s : schemes) benchRun(*s, sizes.front(), 0);
    for (Scheme* s : schemes) benchRun(*s, sizes.front(), 100000);
    for (int rows : sizes)
        for (Scheme* s : schemes) benchRun(*s, rows, 0);
}

void benchStartup() {
    ProviderSim sim;
    Site site(sim);
    for (const char* which : {"first start (file and schema created)", "later start"}) {
        QElapsedTimer t;
        t.start();
        DataModule fdm(site.ini);
        fdm.startUp();
        std::printf("start-up, %s: %.1f ms\n", which, double(t.nsecsElapsed()) / 1e6);
    }
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    bench::QuietPanel panel;
    ScopedOperatorPanel scope(panel);
    bool http = true, https = true, summary = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--summary") {
            summary = true;
        } else if (arg == "--http") {
            https = false;
        } else if (arg == "--https") {
            http = false;
        } else if (const int n = arg.toInt(); n > 0) {
            sizes.push_back(n);
        } else {
            std::fprintf(stderr, "usage: bench_engine [--summary] [--http | --https] [ROWS ...]\n");
            return 2;
        }
    }
    if (!summary) benchStartup();
    Scheme plain("HTTP", ProviderSim::Mode::Http);
    Scheme tls("HTTPS", ProviderSim::Mode::Https);
    std::vector<Scheme*> schemes;
    if (http) schemes.push_back(&plain);
    if (https) schemes.push_back(&tls);
    if (sizes.empty()) sizes = {1000, 10000, 100000};
    if (summary) {
        // One line per scheme and size, for bench_process to print beside its own figures.
        for (int rows : sizes)
            for (Scheme* s : schemes) benchRun(*s, rows, 0);
        return 0;
    }
    benchSchemes(schemes, sizes);
    return 0;
}
