// What the delivery report costs on SQLite: a temporary database seeded with
// ROWS sent rows (each with its LOG row and its ledger entry, as the send
// cycle leaves them), spread over the last SPREAD days, then the report of
// the last 30 days read in-process (the window's worker does the same) and by
// the real `telvora --report --days 30` as a child process. Each figure is the
// best of three runs; the first run of each size also prints its wall time
// cold. With the LOG indexes dropped it shows the bound without them.
// Without sizes it runs 100000 and 1000000 rows over a year, and 1000000 all
// within the 30 days.
//
//   build/bench_report [--spread DAYS] [--no-process] [ROWS ...]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "QuietPanel.h"
#include "engine/DeliveryReport.h"
#include "settings/Settings.h"
#include "store/DataModule.h"

namespace {

// Sent rows with the results a poll leaves (nine in ten delivered or not, one
// still waiting), a LOG row each in the form the mark writes, a ledger entry
// each; and a few rows refused, held or of unknown outcome.
void seed(DataModule& fdm, int rows, int spreadDays) {
    const QString numbers =
        QStringLiteral(
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n < %1) ")
            .arg(rows);
    fdm.db.execute(QStringLiteral("BEGIN"));
    fdm.db.execute(
        numbers +
        QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID, "
                       "OPERATORSMSRESULT, SONUC) SELECT '532' || (1000000 + n), "
                       "'Sayın misafirimiz, rezervasyonunuz onaylandı. Oda: ' || n, 1, "
                       "datetime('now', 'localtime', '-' || (n % %1) || ' days'), 'ID-' || n, "
                       "CASE n % 10 WHEN 0 THEN 'ILETILMEDI' WHEN 1 THEN NULL ELSE 'ILETILDI' "
                       "END, 'OK' FROM c")
            .arg(spreadDays));
    fdm.db.execute(QStringLiteral(
        "INSERT INTO LOG (TARIH, SAAT, [TABLE], [USER], ISLEM, KAYITNO, DEGISIKLIK) SELECT "
        "strftime('%m.%d.%Y', GTARIH), '10:00:00', 'RES', 'SMS', 'SMSGONDER', CAST(ID AS TEXT), "
        "'GONDERILDI' FROM SMS"));
    fdm.db.execute(QStringLiteral(
        "INSERT INTO TELVORA_DELIVERY (MSGTABLE, MSGKEY, MSGHASH, STATE, ATTEMPTS, REFUSALS, "
        "UNKNOWNS, LASTATTEMPT) SELECT 'sms', CAST(ID AS TEXT), 'h', 'sent', 1, 0, 0, GTARIH "
        "FROM SMS"));
    fdm.db.execute(
        numbers +
        QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH) SELECT '532', 'Bekleyen', 0, "
                       "datetime('now', 'localtime') FROM c WHERE n <= 300"));
    fdm.db.execute(QStringLiteral(
        "INSERT INTO TELVORA_DELIVERY (MSGTABLE, MSGKEY, MSGHASH, STATE, ATTEMPTS, REFUSALS, "
        "UNKNOWNS, LASTATTEMPT) SELECT 'sms', CAST(ID AS TEXT), 'h', CASE ID % 3 WHEN 0 THEN "
        "'refused' WHEN 1 THEN 'held' ELSE 'unknown' END, 1, 1, 0, GTARIH FROM SMS WHERE "
        "DURUM = 0"));
    fdm.db.execute(QStringLiteral("COMMIT"));
}

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The report of the last 30 days, as `--report --days 30` asks for it.
double inProcess(DataModule& fdm, int* sent) {
    const QDate today = QDate::currentDate();
    QElapsedTimer t;
    t.start();
    const DeliveryReport report = buildDeliveryReport(fdm, today.addDays(-29), today);
    const double s = seconds(t);
    *sent = report.total.sent;
    return s;
}

double asProcess(const QString& ini) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TELVORA_BINARY),
            {QStringLiteral("--report"), QStringLiteral("--days"), QStringLiteral("30"),
             QStringLiteral("--settings"), ini});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("telvora --report failed: %s", p.readAllStandardError().constData());
    return seconds(t);
}

template <typename F>
double best(F&& run) {
    double b = 1e9;
    for (int i = 0; i < 3; ++i) b = std::min(b, run());
    return b;
}

void benchSize(int rows, int spreadDays, bool process) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Telvora.Ini"));
    writeSetting(ini, "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
    DataModule fdm(ini);
    fdm.startUp();
    QElapsedTimer t;
    t.start();
    seed(fdm, rows, spreadDays);
    const double seeding = seconds(t);
    int sent = 0;
    const double cold = inProcess(fdm, &sent);
    const double warm = best([&] { return inProcess(fdm, &sent); });
    const double child = process ? best([&] { return asProcess(ini); }) : 0;
    fdm.db.execute(QStringLiteral("DROP INDEX IX_LOG_KAYITNO"));
    fdm.db.execute(QStringLiteral("DROP INDEX IX_LOG_SENT"));
    int sentWithout = 0;
    const double without = best([&] { return inProcess(fdm, &sentWithout); });
    if (sentWithout != sent) qFatal("the report without the index counts otherwise");
    std::printf("%9d  %6d  %9d  %7.1f  %8.3f  %8.3f  %10.3f  %11.3f\n", rows, spreadDays, sent,
                seeding, cold, warm, child, without);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    bench::QuietPanel panel;
    ScopedOperatorPanel scope(panel);
    int spread = 365;
    bool process = true;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--spread" && i + 1 < argc) {
            spread = std::max(1, QByteArray(argv[++i]).toInt());
        } else if (arg == "--no-process") {
            process = false;
        } else if (const int n = arg.toInt(); n > 0) {
            sizes.push_back(n);
        } else {
            std::fprintf(stderr, "usage: bench_report [--spread DAYS] [--no-process] [ROWS ...]\n");
            return 2;
        }
    }
    std::vector<std::pair<int, int>> runs;  // rows, days they are spread over
    for (int rows : sizes) runs.emplace_back(rows, spread);
    if (runs.empty()) runs = {{100000, 365}, {1000000, 365}, {1000000, 30}};
    std::printf("delivery report of the last 30 days on SQLite; seconds, best of 3\n");
    std::printf("%9s  %6s  %9s  %7s  %8s  %8s  %10s  %11s\n", "sent rows", "spread", "in range",
                "seeding", "cold", "report", "--report", "no LOG ix");
    for (const auto& [rows, days] : runs) benchSize(rows, days, process);
    return 0;
}
