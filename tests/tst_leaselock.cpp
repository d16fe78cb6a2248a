#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <thread>

#include "ProviderSim.h"
#include "StoreFixture.h"
#include "engine/SendCycle.h"
#include "engine/SendTimer.h"
#include "gateways/HttpPost.h"
#include "settings/Settings.h"
#include "store/Database.h"
#include "store/LeaseLock.h"

// The lease that keeps one dispatcher per message table on a database without
// a lock of its own, tried by two holders on one SQLite file or on the stand-in.
class TestLeaseLock : public QObject {
    Q_OBJECT

private slots:
    void oneHolderAtATime();
    void expiredLeaseIsTakenOver();
    void holderFrozenPastItsTermLearnsItBeforeTheNextRow();
    void twoDispatchersSendEveryRowOnce();
};

namespace {
// On the stand-in the lease's statements are SQL Server's, as for any ODBC
// database that is not SQLite.
struct Holder {
    explicit Holder(const StoreFixture& f)
        : db([s = f.standin()
                      ? f.standin()->connectionString()
                      : QStringLiteral("Provider=SQLite;Data Source=Telvora.db")] { return s; },
             f.iniPath()),
          lease(db) {}
    Database db;
    LeaseLock lease;
};

// The database's clock `seconds` from now, as the lease reads it.
QString dbNow(const StoreFixture& f, int seconds) {
    return f
        .sql(QStringLiteral("datetime('now', '%1 seconds')"),
             QStringLiteral("DATEADD(second, %1, GETDATE())"))
        .arg(seconds);
}

const QString kMe =
    QSysInfo::machineHostName() +
    QStringLiteral(" üzerindeki %1 numaralı süreç").arg(QCoreApplication::applicationPid());
}  // namespace

void TestLeaseLock::oneHolderAtATime() {
    StoreFixture f;
    Holder a(f), b(f);
    QString holder;
    QVERIFY(a.lease.acquire("SMS", &holder));
    QVERIFY(a.lease.acquire("SMS", &holder));  // renewed
    QVERIFY(!b.lease.acquire("[sms]", &holder));
    QCOMPARE(holder, kMe);
    QVERIFY(b.lease.acquire("OTHER", &holder));  // another table is free
    a.lease.release();
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.acquire("SMS", &holder));
}

// A holder that died leaves its row; once it expires by the database's clock
// another takes it, and the old holder no longer counts as one.
void TestLeaseLock::expiredLeaseIsTakenOver() {
    StoreFixture f;
    Holder a(f), b(f);
    QString holder;
    QVERIFY(a.lease.acquire("SMS", &holder));
    QVERIFY(!b.lease.acquire("SMS", &holder));
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=" + dbNow(f, -1));
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.acquire("SMS", &holder));
    QCOMPARE(
        f.scalar("SELECT count(*) FROM TELVORA_LEASE WHERE EXPIRES > " + dbNow(f, 500)).toInt(), 1);
}

// Checked before each row: renewed while it holds; once a frozen holder's
// term ran out and another took over, it is told so and the other keeps it.
void TestLeaseLock::holderFrozenPastItsTermLearnsItBeforeTheNextRow() {
    StoreFixture f;
    Holder a(f), b(f);
    QString holder;
    QVERIFY(a.lease.acquire("SMS", &holder));
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=" + dbNow(f, 2));
    QVERIFY(a.lease.stillHeld());
    QVERIFY2(
        f.scalar("SELECT count(*) FROM TELVORA_LEASE WHERE EXPIRES > " + dbNow(f, 500)).toInt() ==
            1,
        "not renewed before the row");
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=" + dbNow(f, -1));
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.stillHeld());
    QVERIFY(!a.lease.stillHeld());
    QVERIFY(b.lease.stillHeld());
    QVERIFY(!a.lease.acquire("SMS", &holder));
    QCOMPARE(holder, kMe);
}

namespace {
constexpr int kTermSeconds = 2;
constexpr int kRows = 8;
const char* const kHolderRole = "--lease-holder";

// The child: a dispatcher on the settings file that sends from the message
// table while it holds the lease, a row every second, so one cycle outlasts
// the lease's term. Prints "sent" after each row (its pause follows) and
// "lost" when a check before a row finds the lease gone.
void say(const char* word) {
    std::fputs(word, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int runLeaseHolder(const QString& iniPath) {
    DataModule fdm(iniPath);
    fdm.startUp();
    FormPoster poster;
    SendTimer timer;
    SendCycle cycle(fdm, poster, {[] { return true; }, &timer});
    cycle.setRowWait(std::chrono::seconds(1));
    LeaseLock lease(fdm.db, std::chrono::seconds(kTermSeconds));
    cycle.setStillHolds([&] {
        const bool held = lease.stillHeld();
        if (!held) say("lost");
        return held;
    });
    cycle.setRowDone([](const SendCycle::RowTiming&) { say("sent"); });
    for (;;) {
        QString holder;
        if (lease.acquire(fdm.settings().tableName, &holder)) cycle.sendPending();
        // The standby's tick: it tries the lease again as a dispatcher's timer would.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

struct Dispatcher {
    explicit Dispatcher(const QString& iniPath) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {kHolderRole, iniPath});
        process.waitForStarted();
    }
    ~Dispatcher() {
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished();
    }
    // Waits for the next row this dispatcher sent.
    bool waitForRow() { return waitFor("sent"); }
    // Waits until the dispatcher prints `word` on a line of its own.
    bool waitFor(const QByteArray& word, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (process.canReadLine())
                if (process.readLine().trimmed() == word) return true;
            if (t.hasExpired(ms) || process.state() != QProcess::Running) return false;
            process.waitForReadyRead(100);
        }
    }
    void signal(int sig) { ::kill(pid_t(process.processId()), sig); }
    QProcess process;
};
}  // namespace

// Two dispatcher processes on one lease: the holder is frozen in the pause
// after a row, past its term; the other takes over and sends on; the first,
// woken, learns it before its next row. Every row reaches the provider once.
void TestLeaseLock::twoDispatchersSendEveryRowOnce() {
    StoreFixture f;
    ProviderSim sim;
    writeSetting(f.iniPath(), "SMS", "SMS Username", "otel");
    writeSetting(f.iniPath(), "SMS", "SMS Password", "gizli");
    writeSetting(f.iniPath(), "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "3");
    writeSetting(f.iniPath(), "SMS", "SMS Post URL",
                 sim.baseUrl() + QString::fromLatin1(ProviderSim::kBulkPost));
    f.start();
    for (int i = 1; i <= kRows; ++i)
        f.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('555000%1', "
                              "'Mesaj %1', 0)")
                   .arg(i));

    Dispatcher first(f.iniPath());
    QVERIFY(first.waitForRow());
    QVERIFY(first.waitForRow());
    first.signal(SIGSTOP);  // in its pause, holding the lease
    Dispatcher second(f.iniPath());
    QVERIFY2(second.waitForRow(), "the standby never took the expired lease over");
    first.signal(SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(f.scalar("SELECT count(*) FROM SMS WHERE DURUM=1").toInt(), kRows,
                              30000);
    // Its pause over, the woken holder checks before its next row and stops.
    QVERIFY2(first.waitFor("lost"), "the woken holder never learnt it lost the lease");

    QMap<QString, int> requests;
    for (const SimRequest& r : sim.requests(ProviderSim::kBulkPost))
        for (int i = 1; i <= kRows; ++i)
            if (r.body.contains(QStringLiteral("555000%1").arg(i).toUtf8()))
                ++requests[QString::number(i)];
    for (int i = 1; i <= kRows; ++i)
        QVERIFY2(requests.value(QString::number(i)) == 1,
                 qPrintable(QStringLiteral("row %1 sent %2 times")
                                .arg(i)
                                .arg(requests.value(QString::number(i)))));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kHolderRole) == 0)
        return runLeaseHolder(QString::fromLocal8Bit(argv[2]));
    TestLeaseLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_leaselock.moc"
