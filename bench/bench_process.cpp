// What a message costs the machine: the whole `telvora --headless --once`
// process, run as a child against the provider simulator running as another
// process (TTMesaj, so every row is sent, marked, logged and polled), with the
// pause between rows as the program has it. Every figure is net of an empty
// start (same settings, same database, nothing to send), and the engine
// thread's own figure (bench_engine, no pause) is printed beside it.
//
//   build/bench_process [--http | --https] [--rows N,N] [--fsync-rows N]
//                       [--tick-pending N] [--no-ticks] [--idle-seconds N]
//                       [--gammu ROUNDS]
//
// HTTPS runs the child in a mount namespace of its own where the system trust
// store has the simulator's certificate appended: the program loads a store
// as large as in production and nothing on the machine changes (needs root;
// skipped otherwise). fsync calls are counted under strace in a shorter run
// of their own, so tracing never touches the CPU figures.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <optional>
#include <vector>

#include "GammuRun.h"
#include "WakeCost.h"
#include "settings/Settings.h"

namespace {
constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

struct Options {
    bool http = true;
    bool https = true;
    std::vector<int> rows{200, 1000};
    int fsyncRows = 20;
    int tickPending = 10;
    bool ticks = true;
    int idleSeconds = 12;
    int gammuRounds = 0;
};

// What one finished child used, from wait4().
struct Usage {
    double userMs = 0;
    double systemMs = 0;
    long voluntary = 0;
    long involuntary = 0;
    double peakMiB = 0;
    double wallS = 0;
    int status = -1;

    double cpuMs() const { return userMs + systemMs; }
};

double ms(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

[[noreturn]] void fail(const QString& text) {
    std::fprintf(stderr, "bench_process: %s\n", qPrintable(text));
    std::exit(1);
}

QString besideMe(const char* name) {
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

// Runs argv to its end. With `bundle`, the child first lays that file over
// the system trust store in a private mount namespace.
Usage runChild(const QStringList& argv, const QString& bundle, const QString& logFile) {
    std::vector<QByteArray> bytes;
    for (const QString& a : argv) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& b : bytes) args.push_back(b.data());
    args.push_back(nullptr);
    const QByteArray bundlePath = bundle.toLocal8Bit();
    const QByteArray log = logFile.toLocal8Bit();
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid < 0) fail(QStringLiteral("fork failed"));
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // a benchmark that gives up leaves nothing running
        if (!bundlePath.isEmpty() &&
            (unshare(CLONE_NEWNS) != 0 ||
             mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(bundlePath.constData(), kSystemCaBundle, nullptr, MS_BIND, nullptr) != 0))
            _exit(126);
        if (FILE* out = std::fopen(log.constData(), "a")) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) fail(QStringLiteral("wait4 failed"));
    Usage u;
    u.userMs = ms(ru.ru_utime);
    u.systemMs = ms(ru.ru_stime);
    u.voluntary = ru.ru_nvcsw;
    u.involuntary = ru.ru_nivcsw;
    u.peakMiB = double(ru.ru_maxrss) / 1024.0;
    u.wallS = double(wall.nsecsElapsed()) / 1e9;
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return u;
}

// The simulator as a program of its own, on a free port.
class SimProcess {
public:
    explicit SimProcess(bool https) {
        proc_.setStandardOutputFile(dir_.filePath(QStringLiteral("sim.log")));
        proc_.setStandardErrorFile(dir_.filePath(QStringLiteral("sim.err")));
        QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
        if (https) args.prepend(QStringLiteral("--https"));
        proc_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        proc_.start(besideMe("provider-sim"), args);
        if (!proc_.waitForStarted()) fail(QStringLiteral("provider-sim did not start"));
        const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
        const QRegularExpression cert(QStringLiteral("Certificate to trust: (\\S+)"));
        for (int i = 0; i < 100 && (baseUrl.isEmpty() || (https && caFile.isEmpty())); ++i) {
            QThread::msleep(50);
            const QString out = QString::fromUtf8(readAll(QStringLiteral("sim.log")));
            if (const auto m = listening.match(out); m.hasMatch()) baseUrl = m.captured(1);
            if (const auto m = cert.match(out); m.hasMatch()) caFile = m.captured(1);
        }
        if (baseUrl.isEmpty()) fail(QStringLiteral("provider-sim did not say where it listens"));
    }
    ~SimProcess() {
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) proc_.kill();
        proc_.waitForFinished(1000);
    }

    QString baseUrl;
    QString caFile;

private:
    QByteArray readAll(const QString& name) const {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
    QProcess proc_;
};

// The system trust store with the simulator's certificate appended.
QString trustBundle(const QTemporaryDir& dir, const QString& simCert) {
    const QString path = dir.filePath(QStringLiteral("trusted.pem"));
    QFile out(path), system(QString::fromLatin1(kSystemCaBundle)), cert(simCert);
    if (!out.open(QIODevice::WriteOnly) || !system.open(QIODevice::ReadOnly) ||
        !cert.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot build the trust store for the HTTPS runs"));
    out.write(system.readAll() + '\n' + cert.readAll());
    return path;
}

// A settings file, its SQLite database and the program's log in a fresh folder.
class Site {
public:
    Site(const QString& baseUrl, const QString& bundle) : bundle_(bundle) {
        writeSetting(ini(), QStringLiteral("SMS"), QStringLiteral("SMS Username"),
                     QStringLiteral("otel"));
        writeSetting(ini(), QStringLiteral("SMS"), QStringLiteral("SMS Password"),
                     QStringLiteral("gizli"));
        writeSetting(ini(), QStringLiteral("SMS"),
                     QStringLiteral("SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)"),
                     QStringLiteral("TTMesaj"));
        writeSetting(ini(), QStringLiteral("Servis Adresleri"), QStringLiteral("TTMesaj Adres"),
                     baseUrl + QStringLiteral("/service1.asmx"));
        writeSetting(ini(), QStringLiteral("Tarama"),
                     QStringLiteral("Veritabanı Kontral Aralığı (Sn)"), QStringLiteral("5"));
        QFile::setPermissions(ini(), QFile::ReadOwner | QFile::WriteOwner);
        // The first start creates the database and its tables; the first tick
        // with a row writes the keys read only then (the ledger's, the number
        // check's), so no measured run pays for writing the settings file.
        once();
        seed(1, 0);
        once();
    }

    QString ini() const { return dir_.filePath(QStringLiteral("Telvora.Ini")); }
    QString db() const { return dir_.filePath(QStringLiteral("Telvora.db")); }
    QString log() const { return dir_.filePath(QStringLiteral("telvora.log")); }

    QStringList command(bool once) const {
        QStringList args{besideMe("telvora"), QStringLiteral("--headless")};
        if (once) args << QStringLiteral("--once");
        return args << QStringLiteral("--settings") << ini();
    }

    Usage once() const {
        const Usage u = runChild(command(true), bundle_, log());
        if (u.status != 0)
            fail(QStringLiteral("telvora --once ended with %1; see %2").arg(u.status).arg(log()));
        return u;
    }

    // fsync and fdatasync calls of one --once run; nullopt without strace.
    std::optional<long> syncCalls() const {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty()) return std::nullopt;
        const QString trace = dir_.filePath(QStringLiteral("strace.out"));
        QFile::remove(trace);
        const QStringList argv =
            QStringList{strace,
                        QStringLiteral("-f"),
                        QStringLiteral("-qq"),
                        QStringLiteral("-e"),
                        QStringLiteral("trace=fsync,fdatasync,sync_file_range"),
                        QStringLiteral("-o"),
                        trace} +
            command(true);
        if (runChild(argv, bundle_, log()).status != 0) return std::nullopt;
        QFile f(trace);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        long calls = 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (QRegularExpression(QStringLiteral("\\b(fsync|fdatasync|sync_file_range)\\("))
                    .match(QString::fromLatin1(line))
                    .hasMatch())
                ++calls;
        return calls;
    }

    // Rows already sent carry a result and are older than a day, so the poll
    // leaves them alone; one transaction however many.
    void seed(int pending, int sent) const {
        const QString name = QStringLiteral("bench-seed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(this->db());
            if (!db.open()) fail(db.lastError().text());
            QSqlQuery q(db);
            const auto run = [&](const QString& sql) {
                if (!q.exec(sql)) fail(q.lastError().text() + u'\n' + sql);
            };
            const QString rows = QStringLiteral(
                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n < %1) "
                "INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID, OPERATORSMSRESULT) "
                "SELECT '532' || (1000000 + n), 'Sayın misafirimiz, rezervasyonunuz onaylandı. ' "
                "|| n, %2 "
                "FROM c");
            run(QStringLiteral("BEGIN"));
            if (sent > 0)
                run(rows.arg(sent).arg(
                    QStringLiteral("1, '2020-01-01 10:00:00', 'ID-' || n, 'ILETILDI'")));
            if (pending > 0)
                run(rows.arg(pending).arg(
                    QStringLiteral("0, datetime('now', 'localtime'), NULL, NULL")));
            run(QStringLiteral("COMMIT"));
        }
        QSqlDatabase::removeDatabase(name);
    }

    const QString& bundle() const { return bundle_; }

private:
    QTemporaryDir dir_;
    QString bundle_;
};

// The engine thread's CPU per message for the same rows, from bench_engine.
QString engineThreadUs(const char* scheme, int rows) {
    QProcess p;
    p.start(besideMe("bench_engine"),
            {QStringLiteral("--summary"),
             QStringLiteral("--") + QString::fromLatin1(scheme).toLower(), QString::number(rows)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return QStringLiteral("?");
    const QStringList parts =
        QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ', Qt::SkipEmptyParts);
    return parts.size() >= 7 ? parts[6] : QStringLiteral("?");
}

// The program pauses 500 ms between rows, so each row's work starts cold.
void printWakeCost() {
    const bench::WakeCost c = bench::measureWakeCost(std::chrono::milliseconds(500), 20);
    std::printf(
        "this machine: a fixed task costs %.0f us back to back and %.0f us right after a "
        "500 ms sleep (x%.1f); work after the pause between rows pays the same\n",
        c.warmUs, c.afterSleepUs, c.factor());
}

void printMessageHeader() {
    std::printf(
        "\nWhole process per message, net of an empty start (pause between rows as configured):\n"
        "scheme   rows   user us    sys us  total us  vol.cs  fsync  engine thread us   wall s  "
        "peak MiB  over empty  empty start ms  load\n");
}

void benchMessages(const char* scheme, const QString& baseUrl, const QString& bundle,
                   const Options& o) {
    std::optional<double> syncsPerMessage;
    {
        Site site(baseUrl, bundle);
        const std::optional<long> empty = site.syncCalls();
        site.seed(o.fsyncRows, 0);
        const std::optional<long> full = site.syncCalls();
        if (empty && full) syncsPerMessage = double(*full - *empty) / o.fsyncRows;
    }
    for (const int rows : o.rows) {
        Site site(baseUrl, bundle);
        const Usage empty = site.once();
        site.seed(rows, 0);
        const Usage run = site.once();
        const double n = rows;
        std::printf(
            "%-6s %6d  %8.0f  %8.0f  %8.0f  %6.1f  %5s  %16s  %7.1f  %8.1f  %10.1f  %14.1f  "
            "%4.1f\n",
            scheme, rows, (run.userMs - empty.userMs) * 1e3 / n,
            (run.systemMs - empty.systemMs) * 1e3 / n, (run.cpuMs() - empty.cpuMs()) * 1e3 / n,
            double(run.voluntary - empty.voluntary) / n,
            syncsPerMessage ? qPrintable(QString::number(*syncsPerMessage, 'f', 1)) : "n/a",
            qPrintable(engineThreadUs(scheme, rows)), run.wallS, run.peakMiB,
            run.peakMiB - empty.peakMiB, empty.cpuMs(), bench::loadAverage());
        std::fflush(stdout);
    }
}

// One tick over a table with a long history: the empty queue, then a few rows.
void benchTicks(const QString& baseUrl, const Options& o) {
    std::printf(
        "\nOne --once tick over a table with history (HTTP), CPU ms net of an empty start:\n"
        "   sent rows   empty queue   %d pending   per pending row\n",
        o.tickPending);
    for (const int history : {0, 100000, 1000000}) {
        Site site(baseUrl, {});
        const Usage start = site.once();
        site.seed(0, history);
        const Usage idle = site.once();
        site.seed(o.tickPending, 0);
        const Usage busy = site.once();
        std::printf("%12d  %12.1f  %10.1f  %16.2f\n", history, idle.cpuMs() - start.cpuMs(),
                    busy.cpuMs() - start.cpuMs(),
                    (busy.cpuMs() - idle.cpuMs()) / std::max(1, o.tickPending));
        std::fflush(stdout);
    }
}

// CPU nanoseconds and voluntary switches of every thread of a process.
std::pair<double, long> threadTotals(pid_t pid) {
    double ns = 0;
    long switches = 0;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(base + u'/' + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly)) ns += stat.readAll().split(' ').value(0).toDouble();
        QFile status(base + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                switches += line.mid(24).trimmed().toLong();
    }
    return {ns, switches};
}

// The dispatcher running with nothing to send, 5 s interval, measured over a
// bounded window after it has settled, then stopped.
void benchIdle(const QString& baseUrl, const Options& o) {
    Site site(baseUrl, {});
    QProcess p;
    p.setStandardOutputFile(site.log(), QIODevice::Append);
    p.setStandardErrorFile(site.log(), QIODevice::Append);
    const QStringList cmd = site.command(false);
    p.start(cmd.first(), cmd.mid(1));
    if (!p.waitForStarted()) fail(QStringLiteral("telvora did not start"));
    QThread::msleep(1500);
    const auto [ns0, sw0] = threadTotals(pid_t(p.processId()));
    QThread::msleep(unsigned(o.idleSeconds) * 1000);
    const auto [ns1, sw1] = threadTotals(pid_t(p.processId()));
    p.terminate();
    if (!p.waitForFinished(10000)) p.kill();
    const double window = o.idleSeconds;
    std::printf(
        "\nIdle (empty queue, 5 s interval, %d s window): %.1f ms CPU a minute, "
        "%.1f wake-ups a second (ticks included)\n",
        o.idleSeconds, (ns1 - ns0) / 1e6 * 60.0 / window, double(sw1 - sw0) / window);
}

// Telvora's side of a round against Gammu SMSD: HTTP, net of an empty start.
void gammu(const QString& baseUrl, const Options& o) {
    bench::gammuSideBySide(o.rows, o.gammuRounds, [&](int rows) {
        Site site(baseUrl, {});
        const Usage empty = site.once();
        site.seed(rows, 0);
        const Usage run = site.once();
        return bench::PerMessage{(run.userMs - empty.userMs) * 1e3 / rows,
                                 (run.systemMs - empty.systemMs) * 1e3 / rows,
                                 double(run.voluntary - empty.voluntary) / rows};
    });
}

Options parse(const QStringList& args) {
    Options o;
    const auto usage = [] {
        fail(
            QStringLiteral("usage: bench_process [--http | --https] [--rows N,N] "
                           "[--fsync-rows N] [--tick-pending N] [--no-ticks] "
                           "[--idle-seconds N (0: none)] [--gammu ROUNDS]"));
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&] {
            if (i + 1 >= args.size()) usage();
            return args[++i];
        };
        if (a == u"--http") {
            o.https = false;
        } else if (a == u"--https") {
            o.http = false;
        } else if (a == u"--rows") {
            o.rows.clear();
            for (const QString& n : value().split(u','))
                if (n.toInt() > 0) o.rows.push_back(n.toInt());
            if (o.rows.empty()) usage();
        } else if (a == u"--fsync-rows") {
            o.fsyncRows = std::max(1, value().toInt());
        } else if (a == u"--tick-pending") {
            o.tickPending = std::max(1, value().toInt());
        } else if (a == u"--no-ticks") {
            o.ticks = false;
        } else if (a == u"--gammu") {
            o.gammuRounds = std::max(1, value().toInt());
        } else if (a == u"--idle-seconds") {
            o.idleSeconds = std::clamp(value().toInt(), 0, 120);
        } else {
            usage();
        }
    }
    return o;
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Options o = parse(QCoreApplication::arguments());
    std::printf("telvora: %s\n", qPrintable(besideMe("telvora")));
    SimProcess plain(false);
    {
        Site site(plain.baseUrl, {});
        const Usage u = site.once();
        std::printf(
            "empty start (HTTP provider, nothing to send): %.1f ms CPU (%.1f user, %.1f "
            "system), %.1f MiB peak RSS, %ld voluntary switches\n",
            u.cpuMs(), u.userMs, u.systemMs, u.peakMiB, u.voluntary);
    }
    printWakeCost();
    printMessageHeader();
    if (o.http) benchMessages("HTTP", plain.baseUrl, {}, o);
    if (o.https) {
        SimProcess tls(true);
        QTemporaryDir dir;
        const QString bundle = trustBundle(dir, tls.caFile);
        if (geteuid() != 0)
            std::printf(
                "HTTPS skipped: laying the simulator's certificate over the trust store "
                "in a private mount namespace needs root\n");
        else
            benchMessages("HTTPS", tls.baseUrl, bundle, o);
    }
    if (o.ticks) benchTicks(plain.baseUrl, o);
    if (o.idleSeconds > 0) benchIdle(plain.baseUrl, o);
    gammu(plain.baseUrl, o);
    return 0;
}
