#include <QDate>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <csignal>

#include "EngineFixture.h"
#include "core/Errors.h"
#include "store/DeliveryLedger.h"
#include "store/DispatcherLock.h"

// SQL Server's own rules, through FreeTDS to the stand-in: what a tick, the
// schema step, the lists and --check send must work there as on SQLite.
class TestSqlServerFaults : public QObject {
    Q_OBJECT

private slots:
    void cycleKeepsToOneStatementAndBatchTransactions();
    void textsGoUpAsUnicode_data();
    void textsGoUpAsUnicode();
    void longTextsComeBackWhole();
    void oneApplicationLockHoweverTheTableIsSpelled();
    void datesReadTheSameInEveryLanguage();
    void writeCheckGivesUpAfterItsLockTimeOut();
    void schemaOnAnExistingDatabase_data();
    void schemaOnAnExistingDatabase();
    void newRowGetsItsOwnKeyUnderATrigger();
    void encryptionTheServerRequires();
    void checkRunsWhatATickRuns();
    void badDay_data();
    void badDay();
    void startWithoutTheServer_data();
    void startWithoutTheServer();
    void stopWhileTheServerIsFrozen();
};

namespace {
constexpr auto kStandin = StoreFixture::Backend::Standin;
const char* kLogTable =
    "CREATE TABLE LOG (TARIH datetime, SAAT nvarchar(20), [TABLE] nvarchar(20), [USER] "
    "nvarchar(20), ISLEM nvarchar(20), KAYITNO nvarchar(50), DEGISIKLIK nvarchar(50))";

// A tick's engine over the stand-in, with the front office's LOG table.
struct Wire : EngineFixture {
    explicit Wire(const QStringList& options = {})
        : EngineFixture("ttmesaj", {}, ProviderSim::Mode::Http, kStandin, options) {
        start();
        store.exec(kLogTable);
    }
    StandinServer& server() { return *store.standin(); }
    // Another session's statement: the stand-in's fault procedures.
    void fault(const QString& sql) { store.exec(sql); }
    QString stateOf(const QString& key) {
        const auto e = DeliveryLedger(fdm->db).entry(QStringLiteral("sms"), key);
        return e ? DeliveryLedger::stateCode(e->state) : QStringLiteral("<none>");
    }
};

QByteArray marker(int row) { return ">555000" + QByteArray::number(row) + "<"; }

QList<int> sentPerRow(EngineFixture& f, int rows) {
    QList<int> counts;
    for (int r = 1; r <= rows; ++r) counts << f.sim.sim.requestsFor(marker(r));
    return counts;
}

QStringList requestsWhere(const StandinServer& s,
                          const std::function<bool(const QVariantMap&)>& is) {
    QStringList out;
    for (const QVariantMap& r : s.records())
        if (is(r)) out << r.value("kind").toString() + u' ' + r.value("sql").toString();
    return out;
}

ProcessRun telvora(const QStringList& args) {
    return runProcess(QStringLiteral(TELVORA_BINARY), args);
}
}  // namespace

// One active statement per connection, transactions and session settings as
// batches: an RPC that changes @@TRANCOUNT is error 266, a SET in one ends with it.
void TestSqlServerFaults::cycleKeepsToOneStatementAndBatchTransactions() {
    Wire f;
    f.addPending(3);
    QCOMPARE(f.cycle(), 3);
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(f.store.scalar("SELECT COUNT(*) FROM LOG WHERE ISLEM='SMSGONDER'").toInt(), 3);
    QCOMPARE(sentPerRow(f, 3), (QList<int>{1, 1, 1}));
    const QStringList wrong = requestsWhere(f.server(), [](const QVariantMap& r) {
        const QString sql = r.value("sql").toString().toUpper();
        const bool rpc = r.value("kind").toString() == u"rpc";
        const bool changesCount = r.value("trancount_before") != r.value("trancount_after");
        return (rpc && (sql.contains(u"TRANSACTION") || sql.startsWith(u"SET LOCK_TIMEOUT") ||
                        changesCount)) ||
               r.value("error").toInt() == 266;
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void TestSqlServerFaults::textsGoUpAsUnicode_data() {
    QTest::addColumn<QString>("collation");
    QTest::addColumn<QString>("text");  // letters the collation's code page lacks
    QTest::newRow("Latin1 collation, Turkish letters")
        << "SQL_Latin1_General_CP1_CI_AS" << QStringLiteral("Hoş geldiniz, İğdır'lı Işıl");
    QTest::newRow("Turkish collation, Cyrillic")
        << "Turkish_CI_AS" << QStringLiteral("Добро пожаловать");
}

// A row the operator adds, its key in the lock name and the ledger's error
// text all go up as NVARCHAR, whatever the database's collation.
void TestSqlServerFaults::textsGoUpAsUnicode() {
    QFETCH(QString, collation);
    QFETCH(QString, text);
    Wire f({"--collation", collation});
    Dataset& list = f.fdm->messages;
    list.open();
    list.append();
    list.setValue("TEL", "5550001");
    list.setValue("MESAJ", text);
    list.setValue("DURUM", 0);
    list.post();
    QCOMPARE(f.store.scalar("SELECT MESAJ FROM SMS").toString(), text);
    const QStringList narrow = requestsWhere(f.server(), [](const QVariantMap& r) {
        for (const QVariant& p : r.value("params").toList()) {
            const QVariantMap param = p.toMap();
            const bool ascii = param.value("value").toString().toLatin1() ==
                               param.value("value").toString().toUtf8();
            if (param.value("type").toString().startsWith(u"varchar") && !ascii) return true;
        }
        return false;
    });
    QVERIFY2(narrow.isEmpty(), qPrintable(narrow.join(u'\n')));
    DispatcherLock lock(f.fdm->db);
    QString holder;
    QVERIFY(lock.acquire(QStringLiteral("[%1]").arg(text.left(4)), &holder));
}

// Qt's ODBC driver reads FreeTDS's text in pieces: a long message (ntext) and
// a long kept answer (nvarchar(max)) must come back whole.
void TestSqlServerFaults::longTextsComeBackWhole() {
    Wire f;
    const QString text = QStringLiteral("Işıl'ın doğum günü kutlu olsun! ").repeated(20);
    f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5550001', N'%1', 0)")
                     .arg(QString(text).replace(u'\'', QStringLiteral("''"))));
    QCOMPARE(f.cycle(), 1);
    const QByteArray body = f.sim.sim.requests(ProviderSim::kTTMesaj).front().body;
    QVERIFY2(body.contains(text.toUtf8()), body.constData());

    // A front office's message table may hold its text as nvarchar(max).
    f.store.exec(
        "CREATE TABLE MESAJLAR (ID int IDENTITY(1,1) PRIMARY KEY, TEL nvarchar(20), "
        "MESAJ nvarchar(max), DURUM smallint, GTARIH datetime, SONUC nvarchar(500), "
        "OPERATORSMSID nvarchar(500), OPERATORSMSRESULT nvarchar(500))");
    f.store.exec(
        QStringLiteral("INSERT INTO MESAJLAR (TEL, MESAJ, DURUM) VALUES ('5550002', N'%1', 0)")
            .arg(QString(text).replace(u'\'', QStringLiteral("''"))));
    f.set("Veritabani", "SMS Table name", "MESAJLAR");
    f.set("Veritabani", "SMS Table Durum Update Table Name", "MESAJLAR");
    f.start();
    QCOMPARE(f.cycle(), 1);
    QVERIFY2(f.sim.sim.requests(ProviderSim::kTTMesaj).back().body.contains(text.toUtf8()),
             "an nvarchar(max) text went out cut");

    DeliveryLedger ledger(f.fdm->db);
    DeliveryEntry e;
    e.table = QStringLiteral("sms");
    e.key = QStringLiteral("77");
    e.hash = QStringLiteral("h");
    e.state = DeliveryEntry::State::SentNotMarked;
    e.answer = text;
    ledger.write(e);
    QCOMPARE(ledger.entry("sms", "77")->answer, text);
}

// SQL Server compares resource names byte for byte: every spelling of the
// table takes the one lock.
void TestSqlServerFaults::oneApplicationLockHoweverTheTableIsSpelled() {
    Wire f;
    DataModule other(f.store.iniPath());
    other.startUp();
    DispatcherLock mine(f.fdm->db);
    QString holder;
    QVERIFY(mine.acquire("SMS", &holder));
    for (const char* spelling : {"SMS", "sms", "dbo.SMS", "[SMS]", "dbo.[sms]"}) {
        DispatcherLock theirs(other.db);
        QVERIFY2(!theirs.acquire(QString::fromLatin1(spelling), &holder), spelling);
    }
    mine.release();
    DispatcherLock theirs(other.db);
    QVERIFY(theirs.acquire("sms", &holder));
    QVERIFY(theirs.stillHeld("sms"));
    // The lock went with the session: a server restart ends the holding.
    f.fault("EXEC standin_disconnect_all");
    QVERIFY_THROWS_EXCEPTION(OperatorError, other.db.select("SELECT 1"));
    QVERIFY(!theirs.stillHeld("sms"));
}

// A Turkish login reads dates day first: the LOG row and the report view must
// not depend on it.
void TestSqlServerFaults::datesReadTheSameInEveryLanguage() {
    Wire f({"--language", "Turkish"});
    f.store.exec("CREATE TABLE MISAFIR (MID int, ADI nvarchar(50))");
    f.store.exec("INSERT INTO MISAFIR VALUES (7, N'Ayşe')");
    f.store.exec("CREATE TABLE RES (KNO int, MADI1 nvarchar(50))");
    f.store.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM, KAYITNO, SMSTUR, GTARIH) VALUES ('5550001', 'x', 0, "
        "7, 'DOGUM', '2026-03-04T10:00:00')");
    // The views are made at the next start, now that MISAFIR is there.
    f.start();
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.store.scalar("SELECT CONVERT(varchar(8), TARIH, 112) FROM LOG").toString(),
             QDate::currentDate().toString("yyyyMMdd"));
    QCOMPARE(
        f.store.scalar("SELECT CONVERT(varchar(8), GTARIH, 112) FROM QFO_SMS_RAPOR").toString(),
        QStringLiteral("20260304"));
}

// The write check's 5 s lock time-out is a session setting: sent as a batch
// it holds for the probe, which gives up instead of waiting a minute.
void TestSqlServerFaults::writeCheckGivesUpAfterItsLockTimeOut() {
    Wire f;
    f.addPending(1);
    f.store.exec("BEGIN TRANSACTION");
    f.store.exec("UPDATE SMS SET TEL=TEL");
    try {
        f.fdm->db.checkTakesWrite("UPDATE SMS SET DURUM=1 WHERE 1=0");
        QFAIL("the write check went past another session's write");
    } catch (const OperatorError& e) {
        // The lock time-out's own error, not the statement time-out's.
        QVERIFY2(e.message().contains(u"Lock request time out"), qPrintable(e.message()));
    }
    f.store.exec("ROLLBACK TRANSACTION");
}

void TestSqlServerFaults::schemaOnAnExistingDatabase_data() {
    QTest::addColumn<QStringList>("before");   // what the front office made
    QTest::addColumn<QString>("table");        // the message table setting
    QTest::addColumn<QStringList>("objects");  // must be there after the start
    QTest::newRow("jobs table without the message table")
        << QStringList{"CREATE TABLE DTSMSJOBS (JOBID int IDENTITY(1,1) PRIMARY KEY, GOREVADI "
                       "nvarchar(255), SELECTSQL ntext, UPDATESQL ntext, LASTEXECTIME datetime, "
                       "AKTIF int)"}
        << "SMS" << QStringList{"SMS", "IX_SMS_DURUM", "TELVORA_DELIVERY"};
    QTest::newRow("a default of another name on GTARIH")
        << QStringList{"CREATE TABLE SMS (ID int IDENTITY(1,1) PRIMARY KEY, TEL nvarchar(20), "
                       "MESAJ ntext, DURUM smallint, GTARIH datetime CONSTRAINT DF_ESKI DEFAULT "
                       "(getdate()))"}
        << "SMS" << QStringList{"IX_SMS_DURUM", "IX_SMS_DURUM_GTARIH"};
    QTest::newRow("message table of another name")
        << QStringList{"CREATE TABLE MESAJLAR (ID int IDENTITY(1,1) PRIMARY KEY, TEL "
                       "nvarchar(20), MESAJ ntext, DURUM smallint, GTARIH datetime)"}
        << "MESAJLAR" << QStringList{"IX_MESAJLAR_DURUM"};
}

// Each object is looked for on its own, and a step that fails does not
// keep the later ones from running.
void TestSqlServerFaults::schemaOnAnExistingDatabase() {
    QFETCH(QStringList, before);
    QFETCH(QString, table);
    QFETCH(QStringList, objects);
    StoreFixture f(kStandin);
    for (const QString& sql : before) f.exec(sql);
    writeSetting(f.iniPath(), "Veritabani", "SMS Table name", table);
    QString error;
    f.start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString& name : objects)
        QVERIFY2(f.objects().contains(name), qPrintable(f.objects().join(u',')));
    for (const char* column : {"SONUC", "OPERATORSMSID", "OPERATORSMSRESULT"})
        QVERIFY2(f.columns(table).contains(QLatin1String(column)), column);
}

// A trigger's insert into a table of its own must not be taken for the new row.
void TestSqlServerFaults::newRowGetsItsOwnKeyUnderATrigger() {
    Wire f;
    f.store.exec("CREATE TABLE AUDIT (N int IDENTITY(1000,1), ID int)");
    f.store.exec(
        "CREATE TRIGGER TR_SMS_AUDIT ON SMS AFTER INSERT AS INSERT INTO AUDIT (ID) SELECT ID FROM "
        "inserted");
    Dataset& list = f.fdm->messages;
    list.open();
    list.append();
    list.setValue("TEL", "5550001");
    list.setValue("MESAJ", "Yeni");
    list.setValue("DURUM", 0);
    list.post();
    QCOMPARE(list.asString("ID"), f.store.scalar("SELECT MAX(ID) FROM SMS").toString());
    QCOMPARE(list.asString("MESAJ"), QStringLiteral("Yeni"));
}

// An installer's Encrypt=yes against a server that requires encryption.
void TestSqlServerFaults::encryptionTheServerRequires() {
    StoreFixture f(kStandin, {"--encryption", "required"});
    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr",
                 f.standin()->connectionString() +
                     QStringLiteral(";Encrypt=yes;TrustServerCertificate=yes"));
    QString error;
    f.start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(f.objects().contains("SMS"));
}

// A ✔ from --check means a tick would work: the lock is taken and given
// back, the queue read with the tick's own statement.
void TestSqlServerFaults::checkRunsWhatATickRuns() {
    Wire f;
    f.addPending(2);
    const ProcessRun run = telvora({"--check", "--settings", f.store.iniPath()});
    QVERIFY2(run.out.contains(u"✔ dispatcher lock: taken and released"), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"✔ pending rows: 2 row(s) waiting to be sent"), qPrintable(run.out));
    QVERIFY2(!run.out.contains(u"✘ database"), qPrintable(run.out));
    DispatcherLock held(f.fdm->db);
    QString holder;
    QVERIFY(held.acquire("SMS", &holder));
    const ProcessRun standby = telvora({"--check", "--settings", f.store.iniPath()});
    QVERIFY2(standby.out.contains(u"– dispatcher lock: held by another dispatcher"),
             qPrintable(standby.out));
}

using Day = std::function<void(Wire&)>;
Q_DECLARE_METATYPE(Day)

void TestSqlServerFaults::badDay_data() {
    QTest::addColumn<Day>("day");
    QTest::addColumn<QList<int>>("sent");  // requests that reached the provider, per row
    QTest::addColumn<QString>("row1");     // the first row's ledger entry after the day
    QTest::addColumn<int>("pending");
    const auto onMark = [](const char* proc) {
        return [proc](Wire& f) {
            f.fault(QStringLiteral("EXEC %1").arg(QLatin1String(proc)));
            for (int i = 0; i < 3; ++i) f.cycle();
        };
    };
    // The fault meets the first row's mark.
    QTest::newRow("deadlock victim on the mark: marked later, sent once")
        << Day(onMark("standin_fail @match = N'SET DURUM=1 WHERE ID', @error = 1205, @times = 1"))
        << QList<int>{1, 1, 1} << "<none>" << 0;
    QTest::newRow("lock time-out on the mark: marked later, sent once")
        << Day(onMark("standin_fail @match = N'SET DURUM=1 WHERE ID', @error = 1222, @times = 1"))
        << QList<int>{1, 1, 1} << "<none>" << 0;
    QTest::newRow("server restarted at the mark: the answer is kept, marked later")
        << Day(onMark("standin_disconnect @match = N'SET DURUM=1 WHERE ID', @after = 0"))
        << QList<int>{1, 1, 1} << "<none>" << 0;
    // The entry was committed, its answer lost: the row may have gone for all
    // the next tick knows, so it waits as unknown and nothing goes twice.
    QTest::newRow("server restarted after the sending entry: the row waits")
        << Day(onMark("standin_disconnect @match = N'COMMIT TRANSACTION', @after = 1"))
        << QList<int>{0, 1, 1} << "unknown" << 1;
}

// Nothing sent twice or lost on a bad day of the server's.
void TestSqlServerFaults::badDay() {
    QFETCH(Day, day);
    QFETCH(QList<int>, sent);
    QFETCH(QString, row1);
    QFETCH(int, pending);
    Wire f;
    f.addPending(3);
    day(f);
    QCOMPARE(sentPerRow(f, 3), sent);
    QCOMPARE(f.pendingCount(), pending);
    QCOMPARE(f.stateOf("1"), row1);
}

void TestSqlServerFaults::startWithoutTheServer_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("offline");  // a database taken offline first
    QTest::addColumn<QString>("said");
    QTest::newRow("login refused") << "Yanlis1"
                                   << ""
                                   << "Login failed for user 'sa'";
    QTest::newRow("database offline") << "Gizli99"
                                      << "OTEL"
                                      << "Cannot open database";
}

// The operator is told in words, and no password is shown.
void TestSqlServerFaults::startWithoutTheServer() {
    QFETCH(QString, password);
    QFETCH(QString, offline);
    QFETCH(QString, said);
    StoreFixture f(kStandin);
    if (!offline.isEmpty())
        f.exec(QStringLiteral("EXEC standin_offline @db = N'%1', @on = 1").arg(offline));
    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr",
                 f.standin()->connectionString(password));
    QString error;
    f.start(&error);
    QVERIFY2(error.contains(said), qPrintable(error));
    QVERIFY(!error.contains(password));
}

// A server that stops answering mid-tick does not hold a stop: SIGTERM
// still ends the service within a few seconds.
void TestSqlServerFaults::stopWhileTheServerIsFrozen() {
    Wire f;
    f.addPending(2);
    writeSetting(f.store.iniPath(), "Servis Adresleri", "TTMesaj Adres",
                 f.sim.url(ProviderSim::kTTMesaj));
    writeSetting(f.store.iniPath(), "Tarama", "Veritabanı Kontral Aralığı (Sn)", "1");
    f.sim.sim.always(ProviderSim::kTTMesaj, SimAnswer::delayed(1500));
    QProcess p;
    p.start(QStringLiteral(TELVORA_BINARY), {"--headless", "--settings", f.store.iniPath()});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.sim.requests(ProviderSim::kTTMesaj).size() > 0, 20000);
    ::kill(pid_t(f.server().pid()), SIGSTOP);
    // Once the provider has answered, the row's mark waits for the frozen server.
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.sim.answered(ProviderSim::kTTMesaj) > 0, 20000);
    p.terminate();
    const bool ended = p.waitForFinished(15000);
    ::kill(pid_t(f.server().pid()), SIGCONT);
    if (!ended) p.kill();
    QVERIFY2(ended, "SIGTERM did not end the service while the server was frozen");
    QCOMPARE(f.sim.sim.requestsFor(marker(1)), 1);
}

QTEST_GUILESS_MAIN(TestSqlServerFaults)
#include "tst_sqlserverfaults.moc"
