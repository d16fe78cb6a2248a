#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <functional>
#include <thread>

#include "EngineFixture.h"
#include "core/Errors.h"
#include "core/StopRequest.h"
#include "store/DeliveryLedger.h"
#include "store/DispatcherLock.h"

// Bad days over the engine and the simulator: each counts what reached the
// provider per row, and what stays pending.
class TestBadDays : public QObject {
    Q_OBJECT

private slots:
    void badDay_data();
    void badDay();
    void answerAfterTheRequest_data();
    void answerAfterTheRequest();
    void nextTriesFollowAMovedClock_data();
    void nextTriesFollowAMovedClock();
    void unknownOutcomeIsRetriedAfterTheDelayThenHeld();
    void refusedRowBacksOffAndIsHeldAfterTheLimit();
    void releasedRowGoesOutAgain();
    void earlierUnmarkedFileIsTakenIntoTheLedger();
    void stopCancelsARunningJob();
};

namespace {
using Day = std::function<void(EngineFixture&)>;

// The phone as it stands in the request body (5550001 must not match 55500010).
QByteArray marker(int row) { return ">555000" + QByteArray::number(row) + "<"; }

QList<int> sentPerRow(EngineFixture& f, int rows) {
    QList<int> counts;
    for (int r = 1; r <= rows; ++r) counts << f.sim.sim.requestsFor(marker(r));
    return counts;
}

void cycles(EngineFixture& f, int n) {
    for (int i = 0; i < n; ++i) f.cycle();
}

QString stateOf(EngineFixture& f, const QString& key) {
    const auto e = DeliveryLedger(f.fdm->db).entry(QStringLiteral("sms"), key);
    return e ? DeliveryLedger::stateCode(e->state) : QStringLiteral("<none>");
}

void starve(EngineFixture& f) {
    for (int r = 1; r <= 6; ++r) f.sim.sim.forRow(marker(r), SimAnswer::fault(false, "Kara liste"));
    cycles(f, 4);
}

void hammer(EngineFixture& f) {
    for (int r = 1; r <= 50; ++r)
        f.sim.sim.forRow(marker(r), SimAnswer::fault(false, QStringLiteral("Hata %1").arg(r)));
    cycles(f, 3);
}

void http400(EngineFixture& f) {
    f.sim.sim.forRow(marker(1), SimAnswer::senderFault400("Numara hatalı"));
    cycles(f, 2);
    QCOMPARE(stateOf(f, "1"), QStringLiteral("refused"));
}

void reset(EngineFixture& f) {
    f.sim.sim.forRow(marker(2), SimAnswer::readAndReset());
    cycles(f, 3);
    QCOMPARE(stateOf(f, "2"), QStringLiteral("unknown"));
}

// The ledger table dropped while the program runs: made again at the next
// tick with what the process knows, so the lost answer still waits.
void ledgerDropped(EngineFixture& f) {
    f.sim.sim.forRow(marker(2), SimAnswer::readAndReset());
    cycles(f, 1);
    f.store.exec("DROP TABLE TELVORA_DELIVERY");
    cycles(f, 2);
    QCOMPARE(stateOf(f, "2"), QStringLiteral("unknown"));
    QCOMPARE(f.panel.messages.filter(u"TELVORA_DELIVERY tablosu silinmişti").size(), 1);
}

// Killed after the request left: the entry says "sending"; a restart must
// not send the row again within the delay.
void killedBeforeTheMark(EngineFixture& f) {
    DeliveryBook book(f.fdm->db);
    book.load(QStringLiteral("sms"), {}, {QStringLiteral("1")});
    book.beginSend(QStringLiteral("1"), DeliveryLedger::hashOf("5550001", "Mesaj 1"));
    f.start();
    cycles(f, 2);
    QCOMPARE(stateOf(f, "1"), QStringLiteral("unknown"));
}

void ledgerRefused(EngineFixture& f) {
    f.store.exec(f.store.sql(
        "CREATE TRIGGER dolu BEFORE INSERT ON TELVORA_DELIVERY BEGIN SELECT RAISE(ABORT, "
        "'database or disk is full'); END",
        "ALTER TABLE TELVORA_DELIVERY ADD CONSTRAINT dolu CHECK (MSGKEY = '')"));
    cycles(f, 2);
    QVERIFY(f.panel.messages.last().contains(u"teslim defterine"));
}

void readOnlyDatabase(EngineFixture& f) {
    f.fdm->db.execute(QStringLiteral("PRAGMA query_only=1"));
    cycles(f, 2);
    QVERIFY2(f.panel.messages.last().contains(u"readonly"), qPrintable(f.panel.messages.last()));
}

// The table is made anew and its keys start again: the old entry of key 1
// (sent, not marked) must not mark the new row 1, which is a new message.
void recreatedTable(EngineFixture& f) {
    f.store.exec(f.store.sql(
        "CREATE TRIGGER dolu BEFORE UPDATE OF DURUM ON SMS BEGIN SELECT RAISE(FAIL, 'disk "
        "dolu'); END",
        "ALTER TABLE SMS ADD CONSTRAINT dolu CHECK (DURUM <> 1)"));
    f.cycle();
    QCOMPARE(stateOf(f, "1"), QStringLiteral("sent-not-marked"));
    f.store.exec("DROP TABLE SMS");
    // Made anew as the set-up makes it; its keys start again.
    f.store.exec(f.store.dialect().createTables().last());
    f.store.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5550002', 'Yeni mesaj', 0)");
    f.cycle();
    QCOMPARE(f.store.scalar("SELECT DURUM FROM SMS WHERE ID=1").toInt(), 1);
    QCOMPARE(stateOf(f, "1"), QStringLiteral("<none>"));
}

// Two dispatchers; the lock file goes while the first holds it. The second
// takes a new one and sends; the first notices at its next tick and stands by.
void lockFileDeleted(EngineFixture& f) {
    std::unique_ptr<DataModule> fdm2 = f.store.start();
    Engine second(*fdm2);
    second.cycle().setRowWait(std::chrono::milliseconds(0));
    second.setSendingOn(true);
    second.applySendingState();
    f.engine->tick();  // the first takes the lock and sends rows 1..3
    f.store.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5550004', 'Mesaj 4', 0), ('5550005', "
        "'Mesaj 5', 0)");
    QVERIFY(QFile::remove(dispatcherLockPath(f.store.dbPath(), "SMS")));
    second.tick();
    f.engine->tick();
    QVERIFY(f.panel.messages.join(u'\n').contains(u"kilit dosyası silinmiş"));
    second.tick();
    f.engine->tick();
    QVERIFY(f.engine->onStandby());
}

// An editor rewrites the settings file in place while the engine runs: the
// engine reads it half-written and must not write its defaults over it.
void settingsRewrittenInPlace(EngineFixture& f) {
    const QByteArray whole = readBytes(f.store.iniPath());
    writeBytes(f.store.iniPath(), whole.left(whole.size() / 2));
    cycles(f, 1);
    writeBytes(f.store.iniPath(), whole);
    cycles(f, 1);
    QCOMPARE(readBytes(f.store.iniPath()), whole);
}
}  // namespace

Q_DECLARE_METATYPE(Day)
Q_DECLARE_METATYPE(SimAnswer)

void TestBadDays::badDay_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<Day>("day");
    QTest::addColumn<QList<int>>("sent");  // requests that reached the provider, per row
    QTest::addColumn<int>("pending");      // rows left pending

    QTest::newRow("starve: refused rows never hold good ones back")
        << 10 << Day(starve) << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << 6;
    QTest::newRow("hammer: each refused row is asked once, then waits")
        << 50 << Day(hammer) << QList<int>(50, 1) << 50;
    QTest::newRow("http400: a fault with HTTP 400 refuses its row only")
        << 4 << Day(http400) << QList<int>{1, 1, 1, 1} << 1;
    QTest::newRow("reset: a request read and unanswered is not sent again")
        << 3 << Day(reset) << QList<int>{1, 1, 1} << 1;
    QTest::newRow("ledger dropped while running: the lost answer still waits")
        << 3 << Day(ledgerDropped) << QList<int>{1, 1, 1} << 1;
    QTest::newRow("killed between send and mark: a restart does not resend")
        << 3 << Day(killedBeforeTheMark) << QList<int>{0, 1, 1} << 1;
    QTest::newRow("ledger write refused: nothing goes out")
        << 3 << Day(ledgerRefused) << QList<int>{0, 0, 0} << 3;
    QTest::newRow("read-only database: nothing goes out")
        << 3 << Day(readOnlyDatabase) << QList<int>{0, 0, 0} << 3;
    QTest::newRow("recreated table: an old entry never marks a new row")
        << 1 << Day(recreatedTable) << QList<int>{1, 1} << 0;
    QTest::newRow("lock file deleted under two dispatchers: each row once")
        << 3 << Day(lockFileDeleted) << QList<int>{1, 1, 1, 1, 1} << 0;
    QTest::newRow("settings rewritten in place: nothing written over them")
        << 3 << Day(settingsRewrittenInPlace) << QList<int>{1, 1, 1} << 0;
}

void TestBadDays::badDay() {
    QFETCH(int, rows);
    QFETCH(Day, day);
    QFETCH(QList<int>, sent);
    QFETCH(int, pending);
    const QByteArray tag = QTest::currentDataTag();
    if (onStandin() && tag.startsWith("read-only"))
        QSKIP("SQLite's query_only; SQL Server's read-only database is not in the stand-in");
    if (onStandin() && tag.startsWith("lock file"))
        QSKIP("lock files are SQLite's; SQL Server's application lock: tst_sqlserverfaults");
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(rows);
    day(f);
    QCOMPARE(sentPerRow(f, int(sent.size())), sent);
    QCOMPARE(f.pendingCount(), pending);
}

using Settings = QList<QPair<QString, QString>>;

void TestBadDays::answerAfterTheRequest_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<Settings>("sms");
    QTest::addColumn<QByteArray>("row1");  // what only row 1's request holds
    QTest::addColumn<SimAnswer>("answer");

    struct Kind {
        const char* name;
        QString selector;
        Settings sms;
        QByteArray row1;
        bool soap;
    };
    const Kind kinds[] = {
        {"SOAP", QStringLiteral("ttmesaj"), {}, marker(1), true},
        {"XML post", QStringLiteral("3"), {}, marker(1), false},
        {"form post", QStringLiteral("3"), {{"URL Post SMS Aktif", "1"}}, "=5550001&", false},
    };
    const QByteArray envelopeStart =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
    const struct {
        const char* name;
        SimAnswer answer;
        bool soapOnly;  // a plain post's 200 body is the provider's own answer
    } answers[] = {
        {"504 from a gateway", SimAnswer::httpStatus(504), false},
        {"500 with an HTML page", SimAnswer::httpStatus(500, "<html>Runtime Error</html>"), false},
        {"200 not an envelope", SimAnswer::raw("<html>Bakim</html>", "text/html"), true},
        {"200 truncated", SimAnswer::raw(envelopeStart), true},
        {"reset after reading", SimAnswer::readAndReset(), false},
    };
    for (const Kind& k : kinds)
        for (const auto& a : answers)
            if (k.soap || !a.soapOnly)
                QTest::addRow("%s, %s", k.name, a.name)
                    << k.selector << k.sms << k.row1 << a.answer;
}

// Once the request was read, anything but the provider's own answer or its
// fault leaves the outcome unknown: the row goes once, waits, and the rows
// behind it go.
void TestBadDays::answerAfterTheRequest() {
    QFETCH(QString, selector);
    QFETCH(Settings, sms);
    QFETCH(QByteArray, row1);
    QFETCH(SimAnswer, answer);
    EngineFixture f(selector, sms);
    f.start();
    f.addPending(3);
    f.sim.sim.forRow(row1, answer);
    cycles(f, 3);
    QCOMPARE(f.sim.sim.requestsFor(row1), 1);
    QCOMPARE(stateOf(f, "1"), QStringLiteral("unknown"));
    QCOMPARE(f.pendingCount(), 1);
    const bool told = std::any_of(f.panel.messages.begin(), f.panel.messages.end(),
                                  [](const QString& m) { return m.startsWith(u"Kayıt 1 "); });
    QVERIFY2(told, qPrintable(f.panel.messages.join(u'\n')));
}

void TestBadDays::nextTriesFollowAMovedClock_data() {
    QTest::addColumn<bool>("setWhileAhead");  // the retry was set while the clock was a day ahead
    QTest::addColumn<QList<int>>("clock");    // the wall clock at the next ticks, s from now
    QTest::addColumn<bool>("saidBack");
    QTest::newRow("retry set while the clock was a day ahead")
        << true << QList<int>{0, 120} << false;
    QTest::newRow("clock put back an hour") << false << QList<int>{-3600, -3480} << true;
}

// A refused row waits a minute whatever the clock did meanwhile.
void TestBadDays::nextTriesFollowAMovedClock() {
    QFETCH(bool, setWhileAhead);
    QFETCH(QList<int>, clock);
    QFETCH(bool, saidBack);
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(1);
    f.sim.sim.script(ProviderSim::kTTMesaj, {SimAnswer::fault(false, "Meşgul")});
    cycles(f, 1);
    if (setWhileAhead)
        f.store.exec(QStringLiteral("UPDATE TELVORA_DELIVERY SET NEXTTRY='%1'")
                         .arg(QDateTime::currentDateTime().addDays(1).toString(Qt::ISODate)));
    const QDateTime start = QDateTime::currentDateTime();
    for (int seconds : clock) {
        f.engine->cycle().setWallClock([=] { return start.addSecs(seconds); });
        cycles(f, 1);
    }
    QCOMPARE(f.sim.sim.requestsFor(marker(1)), 2);
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(f.panel.messages.filter(u"Saat geri alındı").size(), saidBack ? 1 : 0);
}

// The answer is lost three times: two more tries after the delay, then held.
void TestBadDays::unknownOutcomeIsRetriedAfterTheDelayThenHeld() {
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(1);
    f.sim.sim.forRow(marker(1), SimAnswer::readAndReset());
    f.cycle();
    f.cycle();
    QCOMPARE(f.sim.sim.requestsFor(marker(1)), 1);  // waits the delay
    const auto due = [&] { f.store.exec("UPDATE TELVORA_DELIVERY SET NEXTTRY=NULL"); };
    due();
    f.cycle();
    due();
    f.cycle();
    QCOMPARE(f.sim.sim.requestsFor(marker(1)), 3);
    QCOMPARE(stateOf(f, "1"), QStringLiteral("held"));
    QVERIFY(f.panel.messages.last().contains(u"telvora --release 1"));
    due();
    f.cycle();
    QCOMPARE(f.sim.sim.requestsFor(marker(1)), 3);
}

// 1, 2, 4 ... minutes up to the ceiling; held after the set number of refusals.
void TestBadDays::refusedRowBacksOffAndIsHeldAfterTheLimit() {
    EngineFixture f("ttmesaj");
    f.set("Tarama", "Red Siniri (Adet)", "3");
    f.set("Tarama", "Red Bekleme Tavani (Dk)", "2");
    f.start();
    f.addPending(1);
    f.sim.sim.forRow(marker(1), SimAnswer::fault(false, "Numara geçersiz"));
    QList<qint64> waits;
    for (int i = 0; i < 3; ++i) {
        f.cycle();
        const auto e = DeliveryLedger(f.fdm->db).entry("sms", "1");
        QVERIFY(e);
        waits << e->lastAttempt.secsTo(e->nextTry) / 60;
        f.store.exec("UPDATE TELVORA_DELIVERY SET NEXTTRY=NULL");
    }
    QCOMPARE(waits, (QList<qint64>{1, 2, 2}));
    QCOMPARE(stateOf(f, "1"), QStringLiteral("held"));
    QCOMPARE(f.sim.sim.requestsFor(marker(1)), 3);
    QCOMPARE(DeliveryPolicy{}.backoffAfter(7).count(), 60);
}

void TestBadDays::releasedRowGoesOutAgain() {
    EngineFixture f("ttmesaj");
    f.set("Tarama", "Red Siniri (Adet)", "1");
    f.start();
    f.addPending(1);
    f.sim.sim.forRow(marker(1), SimAnswer::fault(false, "Numara geçersiz"));
    f.cycle();
    QCOMPARE(stateOf(f, "1"), QStringLiteral("held"));
    DeliveryLedger ledger(f.fdm->db);
    QCOMPARE(ledger.counts("sms").value(DeliveryEntry::State::Held), 1);
    f.sim.sim.clearScripts();
    QVERIFY(ledger.release("sms", "1"));
    QVERIFY(!ledger.release("sms", "1"));
    f.cycle();
    QCOMPARE(f.sim.sim.requestsFor(marker(1)), 2);
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(stateOf(f, "1"), QStringLiteral("<none>"));
}

// The file an earlier version kept is read once into the ledger and removed:
// its row is marked without being sent.
void TestBadDays::earlierUnmarkedFileIsTakenIntoTheLedger() {
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(1);
    const AppSettings& s = f.fdm->settings();
    const QByteArray owner =
        QCryptographicHash::hash((s.connectionString + QStringLiteral("\nsms")).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex();
    const QString file = unmarkedRowsPath(f.store.iniPath());
    writeBytes(file, "{\"owner\":\"" + owner +
                         "\",\"rows\":{\"1\":{\"columns\":[[\"OPERATORSMSID\",\"77\"]]}}}");
    f.start();
    f.cycle();
    QVERIFY2(!QFile::exists(file), qPrintable(f.panel.messages.join(u'\n')));
    QCOMPARE(f.sim.sim.requests().size(), size_t(0));
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(f.column(1, "OPERATORSMSID"), QStringLiteral("77"));
}

// A job's query that would run for minutes ends at a stop request.
void TestBadDays::stopCancelsARunningJob() {
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(1);
    f.store.exec(f.store.sql(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, AKTIF) VALUES ('uzun', 'WITH RECURSIVE "
        "c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 5000000000) SELECT count(*) "
        "FROM c', 1)",
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, AKTIF) VALUES ('uzun', 'WAITFOR DELAY "
        "''00:05:00''; SELECT 1', 1)"));
    std::thread stopper([] {
        QThread::msleep(300);
        requestProcessStop();
    });
    QString error;
    try {
        f.cycle();
    } catch (const OperatorError& e) {
        error = e.message();
    }
    stopper.join();
    clearProcessStopRequest();
    QVERIFY2(error.contains(u"Durdurma isteği: sorgu kesildi"), qPrintable(error));
    QVERIFY(f.sim.sim.requests().empty());
}

QTEST_GUILESS_MAIN(TestBadDays)
#include "tst_baddays.moc"
