// Gammu SMSD runs in the foreground on its dummy phone (a folder) with the
// SQL service on SQLite. It never exits by itself: after the last message its
// outbox query finds no row, which it logs as a libdbi error ("DBI error"),
// every CommTimeout seconds. The first such line of a run means the outbox is
// empty; then it gets SIGTERM and wait4 gives its usage. The empty start is
// the same run with nothing queued. Afterwards the database must show every
// row moved to `sentitems`, or the run fails.
#include "GammuRun.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WakeCost.h"

namespace bench {
namespace {

// Where Debian and upstream install the SQLite schema.
const char* const kSchemaPlaces[] = {
    "/usr/share/doc/gammu-smsd/examples/sqlite.sql",
    "/usr/share/doc/gammu/examples/sql/sqlite.sql",
    "/usr/share/gammu/sqlite.sql",
};

constexpr const char* kText = "Sayın misafirimiz, rezervasyonunuz onaylandı. ";

[[noreturn]] void fail(const QString& text) {
    std::fprintf(stderr, "bench_process (gammu): %s\n", qPrintable(text));
    std::exit(1);
}

struct Usage {
    double userUs = 0;
    double systemUs = 0;
    long voluntary = 0;
};

double us(const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); }

QString schemaFile() {
    for (const char* place : kSchemaPlaces)
        if (QFile::exists(QLatin1String(place))) return QLatin1String(place);
    fail(QStringLiteral("Gammu's SQLite schema (sqlite.sql) was not found"));
}

QString gammuVersion() {
    QProcess p;
    p.start(QStringLiteral("gammu-smsd"), {QStringLiteral("--version")});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0).section(u' ', -1);
}

// One Gammu database, configuration and dummy phone in a fresh folder.
class GammuSite {
public:
    explicit GammuSite(bool wal) {
        QDir(dir_.path()).mkdir(QStringLiteral("phone"));
        QFile schema(schemaFile());
        if (!schema.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read ") + schema.fileName());
        exec(schema.readAll());
        if (wal) exec("PRAGMA journal_mode=WAL");
        writeConfig();
    }

    // Rows Gammu sends at once, no sender set. Due a minute ago: it takes
    // only rows strictly older than its clock (local time), so rows stamped
    // this second would look like an empty outbox.
    void seed(int rows) {
        exec(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c "
                            "WHERE n < %1) INSERT INTO outbox (DestinationNumber, TextDecoded, "
                            "Coding, CreatorID, SendingDateTime, SendingTimeOut) "
                            "SELECT '53200' || n, '%2' || n, 'Unicode_No_Compression', 'bench', "
                            "datetime('now', 'localtime', '-1 minute'), "
                            "datetime('now', 'localtime', '-1 minute') FROM c")
                 .arg(rows)
                 .arg(QString::fromUtf8(kText))
                 .toUtf8());
    }

    Usage run(int expectSent) {
        const qint64 logStart = QFileInfo(path("smsd.log")).size();
        const QByteArray config = path("smsdrc").toLocal8Bit();
        const QByteArray out = path("gammu.out").toLocal8Bit();
        const pid_t pid = fork();
        if (pid < 0) fail(QStringLiteral("fork failed"));
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with us, whatever ends us
            if (FILE* f = std::fopen(out.constData(), "a")) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            execlp("gammu-smsd", "gammu-smsd", "-c", config.constData(), nullptr);
            _exit(127);
        }
        const bool empty = waitForEmptyOutbox(pid, logStart, expectSent);
        kill(pid, SIGTERM);
        int status = 0;
        rusage ru{};
        if (wait4(pid, &status, 0, &ru) != pid) fail(QStringLiteral("wait4 failed"));
        if (!empty)
            fail(QStringLiteral("gammu-smsd did not empty its outbox; see %1")
                     .arg(path("smsd.log")));
        if (count("outbox") != 0 || count("sentitems") != expectSent)
            fail(QStringLiteral("gammu-smsd sent %1 of %2 rows; see %3")
                     .arg(count("sentitems"))
                     .arg(expectSent)
                     .arg(path("smsd.log")));
        return {us(ru.ru_utime), us(ru.ru_stime), ru.ru_nvcsw};
    }

    // What Gammu's connection runs: its settings (the smsdrc written here and
    // libdbi's driver) set no pragma, so SQLite's build default applies, the
    // WAL one first. Read from the library's compile options, not from a
    // connection of our own, which could have been set differently.
    QString synchronous() {
        QFile config(path("smsdrc"));
        if (config.open(QIODevice::ReadOnly) && config.readAll().contains("synchronous"))
            fail(QStringLiteral("the smsdrc sets synchronous; read it from there"));
        int level = 2;  // SQLite's documented default: FULL
        for (const char* option : {"DEFAULT_SYNCHRONOUS=", "DEFAULT_WAL_SYNCHRONOUS="}) {
            const int built = compiledDefault(option);
            if (built >= 0) level = built;
        }
        const char* names[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
        return level >= 0 && level < 4 ? QLatin1String(names[level]) : QString::number(level);
    }

private:
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    sqlite3* open() {
        sqlite3* db = nullptr;
        if (sqlite3_open(path("smsd.db").toUtf8().constData(), &db) != SQLITE_OK)
            fail(QStringLiteral("cannot open ") + path("smsd.db"));
        sqlite3_busy_timeout(db, 5000);
        return db;
    }

    void exec(const QByteArray& sql) {
        sqlite3* db = open();
        char* error = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            fail(QString::fromUtf8(error ? error : "SQLite error") + u'\n' +
                 QString::fromUtf8(sql));
        sqlite3_close(db);
    }

    // A numeric compile option of the SQLite library ("NAME=" prefix), or -1.
    static int compiledDefault(const char* prefix) {
        for (int i = 0; const char* option = sqlite3_compileoption_get(i); ++i)
            if (std::strncmp(option, prefix, std::strlen(prefix)) == 0)
                return std::atoi(option + std::strlen(prefix));
        return -1;
    }

    int count(const char* table, const char* column = "COUNT(*)") {
        sqlite3* db = open();
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("SELECT ") + column + " FROM " + table;
        int n = -1;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }

    // Gammu's own defaults but for what the run needs: LoopSleep stays 1 s
    // (0 would make it spin), and receiving is off. Telvora receives nothing,
    // and the dummy phone looks for received messages by trying to open some
    // 50,000 files, at start and every 15 s while sending, which a modem's
    // check would not cost.
    void writeConfig() {
        QFile f(path("smsdrc"));
        if (!f.open(QIODevice::WriteOnly)) fail(QStringLiteral("cannot write ") + f.fileName());
        f.write(QStringLiteral("[gammu]\nmodel = dummy\nconnection = none\ndevice = %1\n\n"
                               "[smsd]\nservice = sql\ndriver = sqlite3\ndbdir = %2\n"
                               "database = smsd.db\nlogfile = %3\nreceive = no\n")
                    .arg(path("phone"), dir_.path(), path("smsd.log"))
                    .toUtf8());
    }

    // Reads the log the daemon appends to; the parent's polling is not in
    // the child's usage.
    bool waitForEmptyOutbox(pid_t pid, qint64 logStart, int rows) {
        const int limitMs = 30000 + rows * 3000;
        for (int waited = 0; waited < limitMs; waited += 50) {
            QThread::msleep(50);
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                fail(QStringLiteral("gammu-smsd exited; see %1 (SQLite needs the package "
                                    "libdbd-sqlite3)")
                         .arg(path("smsd.log")));
            QFile log(path("smsd.log"));
            if (log.open(QIODevice::ReadOnly) && log.seek(logStart) &&
                log.readAll().contains("DBI error"))
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
};

// Gammu's figures for one size and journal, net of its empty start.
PerMessage gammuRound(int rows, bool wal) {
    GammuSite site(wal);
    const Usage empty = site.run(0);
    site.seed(rows);
    const Usage full = site.run(rows);
    return {(full.userUs - empty.userUs) / rows, (full.systemUs - empty.systemUs) / rows,
            double(full.voluntary - empty.voluntary) / rows};
}

QString cell(const PerMessage& m) {
    return QStringLiteral("%1 (%2)").arg(m.cpuUs(), 0, 'f', 0).arg(m.wakeups, 0, 'f', 1);
}

}  // namespace

void gammuSideBySide(const std::vector<int>& rows, int rounds, const TelvoraRound& telvora) {
    if (QStandardPaths::findExecutable(QStringLiteral("gammu-smsd")).isEmpty()) {
        std::printf("\ngammu-smsd is not installed: no side-by-side run.\n");
        return;
    }
    if (rounds == 0) {
        std::printf("\ngammu-smsd is installed: --gammu ROUNDS runs it side by side.\n");
        return;
    }
    GammuSite probe(true);
    std::printf(
        "\nSide by side with Gammu SMSD %s (dummy phone, SQLite outbox via libdbi; with WAL "
        "Gammu's settings set no pragma, so its connection runs SQLite's default "
        "synchronous=%s):\n"
        "whole process per message, net of its own empty start: CPU us (wake-ups)\n"
        "round   rows  order       Telvora    Gammu WAL  Gammu delete  Telvora/Gammu-WAL  load\n",
        qPrintable(gammuVersion()), qPrintable(probe.synchronous()));
    std::fflush(stdout);
    for (int round = 1; round <= rounds; ++round) {
        for (const int n : rows) {
            // Odd rounds run Telvora first, even rounds last, so drift in
            // the machine's load does not favour one side.
            const bool telvoraFirst = round % 2 == 1;
            PerMessage t, wal, plain;
            const auto gammu = [&](bool withWal) {
                (withWal ? wal : plain) = gammuRound(n, withWal);
            };
            if (telvoraFirst) {
                t = telvora(n);
                gammu(true);
                gammu(false);
            } else {
                gammu(false);
                gammu(true);
                t = telvora(n);
            }
            std::printf("%5d  %5d  %-7s  %12s %12s  %12s  %17.2f  %4.1f\n", round, n,
                        telvoraFirst ? "T,W,D" : "D,W,T", qPrintable(cell(t)),
                        qPrintable(cell(wal)), qPrintable(cell(plain)),
                        wal.cpuUs() > 0 ? t.cpuUs() / wal.cpuUs() : 0.0, loadAverage());
            std::fflush(stdout);
        }
    }
}

}  // namespace bench
