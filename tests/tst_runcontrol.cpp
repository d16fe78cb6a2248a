#include <pthread.h>

#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <future>

#include "EngineFixture.h"
#include "core/Errors.h"
#include "core/StopRequest.h"
#include "engine/EngineThread.h"
#include "engine/Jobs.h"

// Run control: show step, start/stop, tick, commands, the jobs' run and test.
class TestRunControl : public QObject {
    Q_OBJECT

private slots:
    void showStepWithDefaults();
    void interval_data();
    void interval();
    void credentialsRefusal();
    void autoStartToggleWritesAtOnce();
    void failingJobEndsTickBeforePoll();
    void jobRunOrderAndActivity();
    void jobTextRunsAsABatch_data();
    void jobTextRunsAsABatch();
    void jobTestStatement_data();
    void jobTestStatement();
    void secondDispatcherWaitsAndTakesOver();
    void shutdownWaitsForTheThreadsOwnCleanUp();
    void anEngineThatOutlivesItsOwnerTellsItNothing();
};

void TestRunControl::showStepWithDefaults() {
    EngineFixture f;
    f.start();
    f.engine->setSendingOn(false);
    f.engine->startUp();
    QCOMPARE(f.engine->timer().interval(), 30000);
    QCOMPARE(f.engine->intervalLabel().text(), QStringLiteral("Süre : 30 sn."));
    QVERIFY(f.engine->autoStart());
    QVERIFY(f.engine->sendingOn());
    QVERIFY(f.engine->timer().isEnabled());
    QCOMPARE(f.engine->caption().text(), QStringLiteral("Gönderimi  Durdur"));
    QCOMPARE(f.engine->progressText().text(), QStringLiteral("Gönderim Aktif ..."));
    f.engine->setSendingOn(false);
    f.engine->applySendingState();
    QCOMPARE(f.engine->caption().text(), QStringLiteral("Gönderimi Başlat"));
    QCOMPARE(f.engine->progressText().text(), QStringLiteral("Gönderim Durduruldu ..."));
    QVERIFY(!f.engine->timer().isEnabled());
}

void TestRunControl::interval_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("raises");
    QTest::newRow("seconds") << "2" << 2000 << false;
    QTest::newRow("zero never ticks") << "0" << 0 << false;
    QTest::newRow("negative never ticks") << "-5" << -5000 << false;
    QTest::newRow("not a number") << "otuz" << 5000 << true;
}

void TestRunControl::interval() {
    QFETCH(QString, value);
    QFETCH(int, intervalMs);
    QFETCH(bool, raises);
    EngineFixture f;
    f.set("Tarama", "Veritabanı Kontral Aralığı (Sn)", value);
    f.start();
    f.engine->setSendingOn(false);
    f.engine->applySendingState();
    if (raises) {
        QVERIFY_THROWS_EXCEPTION(OperatorError, f.engine->startUp());
        QCOMPARE(f.engine->intervalLabel().text(), QStringLiteral("Süre : 30 sn"));
        QVERIFY(!f.engine->sendingOn());  // auto-start not applied
    } else {
        f.engine->startUp();
        QVERIFY(f.engine->sendingOn());
    }
    QCOMPARE(f.engine->timer().interval(), intervalMs);
    if (intervalMs <= 0) {
        // Sending shows as on, yet no tick ever comes: nothing runs the timer,
        // and a zero-interval one would have fired by the next event pass.
        QVERIFY(f.engine->timer().isEnabled());
        QVERIFY(!f.engine->timer().isActive());
        f.addPending(1);
        QCoreApplication::processEvents();
        QCOMPARE(f.pendingCount(), 1);
    }
}

void TestRunControl::credentialsRefusal() {
    EngineFixture f;
    f.set("SMS", "SMS Password", "");
    f.start();
    try {
        f.engine->startUp();
        QFAIL("started without a password");
    } catch (const OperatorError& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password "
                           "alanlarını doldurunuz."));
    }
    QVERIFY(f.engine->sendingOn());           // the button shows pressed ...
    QVERIFY(!f.engine->timer().isEnabled());  // ... but nothing runs
    QCOMPARE(f.engine->caption().text(), QStringLiteral("Gönderimi Başlat"));
}

void TestRunControl::autoStartToggleWritesAtOnce() {
    EngineFixture f;
    f.start();
    f.engine->setAutoStart(false);
    QCOMPARE(readSetting(f.store.iniPath(), "Acilis", "Tarama Otomatik Aktif", "?"),
             QStringLiteral("0"));
    f.engine->setAutoStart(true);
    QCOMPARE(readSetting(f.store.iniPath(), "Acilis", "Tarama Otomatik Aktif", "?"),
             QStringLiteral("1"));
}

void TestRunControl::failingJobEndsTickBeforePoll() {
    EngineFixture f("TTMesaj");
    f.start();
    f.store.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID) VALUES ('1', 'a', 1, "
        "datetime('now','localtime'), 'X')");
    f.store.exec(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES ('bozuk', 'INSERT "
        "INTO YOK VALUES (1)', '', 1)");
    QVERIFY(!f.engine->runTick());
    QCOMPARE(f.panel.errors.size(), 1);
    QVERIFY(f.panel.errors.first().contains(u"no such table: YOK"));
    QVERIFY(f.panel.errors.first().startsWith(u"SMS görevi \"bozuk\": "));
    QVERIFY(f.sim.sim.requests().empty());  // no poll
    QVERIFY(f.engine->timer().isEnabled());

    f.store.exec("DELETE FROM DTSMSJOBS");
    f.fdm->jobs.close();
    QVERIFY(f.engine->runTick());
    QCOMPARE(f.sim.sim.requests(ProviderSim::kTTMesaj).size(), size_t(1));  // the poll ran
}

void TestRunControl::jobRunOrderAndActivity() {
    EngineFixture f;
    f.start();
    f.store.exec("CREATE TABLE IZ (N text)");
    f.store.exec(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES "
        "('a', 'INSERT INTO IZ VALUES (''a1'')', 'INSERT INTO IZ VALUES (''a2'')', 1),"
        "('b', 'INSERT INTO IZ VALUES (''b1'')', 'INSERT INTO IZ VALUES (''b2'')', NULL),"
        "('c', 'INSERT INTO IZ VALUES (''c1'')', '', 7)");
    RunSmsJobs(*f.fdm);
    QCOMPARE(f.store.scalar("SELECT group_concat(N) FROM IZ").toString(),
             QStringLiteral("a1,a2,c1"));  // an empty update statement does nothing
    QCOMPARE(currentJobId(*f.fdm), QStringLiteral("3"));
    // A job added by another program is not seen while the list stays open.
    f.store.exec(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES ('d', 'INSERT INTO "
        "IZ VALUES (''d'')', '', 1)");
    RunSmsJobs(*f.fdm);
    QCOMPARE(f.store.scalar("SELECT count(*) FROM IZ WHERE N='d'").toInt(), 0);
}

// A job's text runs as SQL Server runs a batch: every statement in turn.
void TestRunControl::jobTextRunsAsABatch_data() {
    QTest::addColumn<QString>("selectSql");
    QTest::addColumn<QString>("updateSql");
    QTest::addColumn<QString>("rows");   // IZ afterwards
    QTest::addColumn<QString>("error");  // empty: the run succeeds
    QTest::newRow("two statements") << "INSERT INTO IZ VALUES ('1'); INSERT INTO IZ VALUES ('2')"
                                    << "UPDATE IZ SET N = N || 'x'; UPDATE IZ SET N = N || 'y'"
                                    << "1xy,2xy"
                                    << "";
    QTest::newRow("statement then a comment") << "INSERT INTO IZ VALUES ('1'); -- yorum"
                                              << "/* yalnız yorum */"
                                              << "1"
                                              << "";
    QTest::newRow("empty statement in its place") << "  "
                                                  << "INSERT INTO IZ VALUES ('u')"
                                                  << "u"
                                                  << "";
    QTest::newRow("second statement fails, the first stays")
        << "INSERT INTO IZ VALUES ('1'); INSERT INTO YOK VALUES (1)"
        << "INSERT INTO IZ VALUES ('u')"
        << "1"
        << "SMS görevi \"g\": no such table: YOK";
}

void TestRunControl::jobTextRunsAsABatch() {
    QFETCH(QString, selectSql);
    QFETCH(QString, updateSql);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    EngineFixture f;
    f.start();
    f.store.exec("CREATE TABLE IZ (N text)");
    QSqlQuery insert(f.fdm->db.connection());
    insert.prepare(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES "
        "('g', ?, ?, 1)");
    insert.addBindValue(selectSql);
    insert.addBindValue(updateSql);
    QVERIFY(insert.exec());
    try {
        RunSmsJobs(*f.fdm);
        QVERIFY(error.isEmpty());
    } catch (const OperatorError& e) {
        QCOMPARE(e.message(), error);
    }
    QCOMPARE(f.store.scalar("SELECT group_concat(N) FROM IZ").toString(), rows);
}

void TestRunControl::jobTestStatement_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("insert ... select") << "INSERT INTO SMS (TEL) SELECT TEL FROM X"
                                       << "SELECT TEL FROM X";
    QTest::newRow("lower case select") << "insert into SMS select 1"
                                       << "insert into SMS select 1";
    QTest::newRow("line break after SELECT") << "INSERT INTO SMS SELECT\n1"
                                             << "INSERT INTO SMS SELECT\n1";
}

void TestRunControl::jobTestStatement() {
    QFETCH(QString, memo);
    QFETCH(QString, expected);
    QCOMPARE(::jobTestStatement(memo), expected);
}

// Two dispatchers on one message table: one sends, the other stands by and
// takes over once the first stops sending.
void TestRunControl::secondDispatcherWaitsAndTakesOver() {
    EngineFixture f("TTMesaj");
    f.start();
    auto otherFdm = f.store.start();
    Engine other(*otherFdm);
    other.cycle().setRowWait(std::chrono::milliseconds(0));
    other.setSendingOn(true);
    other.applySendingState();

    f.addPending(2);
    QVERIFY(f.engine->runTick());
    QVERIFY(other.runTick());
    QVERIFY(other.onStandby());
    QCOMPARE(f.panel.messages.size(), 1);
    QVERIFY2(
        f.panel.messages.first().contains(u"SMS tablosundan başka bir Telvora gönderiyor (") &&
            f.panel.messages.first().contains(QString::number(QCoreApplication::applicationPid())),
        qPrintable(f.panel.messages.first()));
    f.addPending(1);
    other.runTick();
    QCOMPARE(f.panel.messages.size(), 1);  // said once
    QCOMPARE(f.pendingCount(), 1);

    f.engine->setSendingOn(false);  // the first one stops and lets go of the table
    f.engine->applySendingState();
    QVERIFY(other.runTick());
    QVERIFY(!other.onStandby());
    QCOMPARE(f.panel.progressLines.filter(u"gönderim bu Telvora'ya geçti").size(), 1);
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(f.sim.sim.requests(ProviderSim::kTTMesaj).size(),
             size_t(6));  // three sends, three questions
}

namespace {
std::atomic<bool> threadCleanedUp{false};

// Slow, as OpenSSL's or Qt's own clean-up of a thread can be on a busy machine.
void cleanUpSlowly(void*) {
    QThread::msleep(200);
    threadCleanedUp = true;
}
}  // namespace

// The process exits right after the shutdown: the engine thread's own
// clean-up as it ends (per-thread data of OpenSSL, Qt) must be over by then,
// or it runs while exit() frees what it uses (a corrupted heap at the end).
void TestRunControl::shutdownWaitsForTheThreadsOwnCleanUp() {
    EngineFixture f;
    pthread_key_t key;
    QCOMPARE(pthread_key_create(&key, cleanUpSlowly), 0);
    EngineThread engine;
    bool started = false;
    QObject::connect(&engine, &EngineThread::started, &engine, [&] { started = true; });
    engine.start({f.store.iniPath(), false, false, false,
                  [key](Engine&, DataModule&) { pthread_setspecific(key, &threadCleanedUp); }});
    QTRY_VERIFY(started);
    QVERIFY(engine.shutdown(std::chrono::seconds(10)));
    QVERIFY(threadCleanedUp);
    pthread_key_delete(key);
    clearProcessStopRequest();
}

namespace {
void markEnded(void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }
}  // namespace

// An engine busy past its owner's exit grace is left running, cut off: what it
// says afterwards (its start, its state, its end) reaches no destroyed object.
void TestRunControl::anEngineThatOutlivesItsOwnerTellsItNothing() {
    EngineFixture f;
    pthread_key_t key;
    QCOMPARE(pthread_key_create(&key, markEnded), 0);
    std::atomic<bool> ended{false};
    std::promise<void> entered;
    std::promise<void> goOn;
    std::shared_future<void> goOnSignal = goOn.get_future().share();
    auto* engine = new EngineThread;
    engine->setExitGrace(std::chrono::milliseconds(50));
    engine->start({f.store.iniPath(), false, false, false, [&](Engine&, DataModule&) {
                       pthread_setspecific(key, &ended);
                       entered.set_value();
                       goOnSignal.wait();  // a call that does not heed the stop
                   }});
    QVERIFY(entered.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    delete engine;
    goOn.set_value();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);  // it ran to its end, emitting into nothing
    pthread_key_delete(key);
    clearProcessStopRequest();
}

QTEST_GUILESS_MAIN(TestRunControl)
#include "tst_runcontrol.moc"
