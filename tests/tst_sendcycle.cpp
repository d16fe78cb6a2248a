/*
 * Drives the engine's send cycle end to end through EngineFixture. Each test builds a fixture for
 * a provider selector and extra settings, calls start(), adds pending SMS rows or raw SQL, and may
 * script the simulator's answers for a path. It then runs cycle() and checks the count of rows
 * sent, the simulator's recorded requests, the SMS and LOG columns, and the panel's messages and
 * status texts. Settings go in before start(), and faults or scripts go in before cycle(). Where
 * SQLite and SQL Server differ, forTestDatabase and store.sql take the SQLite text first and the
 * SQL Server text second. The pause tests share the process-wide stop request and alive sink, and
 * count this thread's voluntary context switches.
 */
#include <sys/resource.h>

#include <QDomDocument>
#include <QTest>

#include "EngineFixture.h"
#include "core/Liveness.h"
#include "core/StopRequest.h"
#include "engine/Marking.h"

// The send cycle end to end: SQLite file (or the SQL Server stand-in),
// provider simulator, real gateways.
class TestSendCycle : public QObject {
    Q_OBJECT

private slots:
    void providerWritesAnswerColumns_data();
    void providerWritesAnswerColumns();
    void fastSmsCarriesTheJobId();
    void ttmesajWpAnswerGoesToResult();
    void markingByStatementWritesLogRow();
    void markingInPlace_data();
    void markingInPlace();
    void failingLogRowShowsMessagePerRow_data();
    void failingLogRowShowsMessagePerRow();
    void faultsAndOutages_data();
    void faultsAndOutages();
    void badNamesSendNothing_data();
    void badNamesSendNothing();
    void bracketedNamesAreMarked();
    void lockedDatabaseSendsNothing();
    void failedMarkIsNeverSentAgain_data();
    void failedMarkIsNeverSentAgain();
    void failedMarkEndsTheCycle();
    void refusedRowsWaitWhileOthersGo();
    void rowWithoutKeyIsNotSent();
    void stopRequestEndsThePause();
    void pauseWakesOnlyForASupervisor_data();
    void pauseWakesOnlyForASupervisor();
    void controlCharactersReachTheProvider_data();
    void controlCharactersReachTheProvider();
    void invalidUtf8IsSaid();
    void answersAreCutToTheirColumns();
    void rowsOfAnotherStatusAreSaidOnce();
    void sendingSwitchedOffMidCycle();
    void sentPageIsWalkedWithoutSending();
    void unknownSelectorSendsAndMarksNothing();
    void emptyListLeavesTimerAlone();
    void jobsFeedTheSameCycle();
};

using Settings = QList<QPair<QString, QString>>;
// Declared so QTest::addColumn and QFETCH can carry these lists and SimAnswer as data columns. The
// aliases keep the commas inside the template types from splitting the macro's argument.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(SimAnswer)
using Answers = QList<SimAnswer>;
Q_DECLARE_METATYPE(Answers)

void TestSendCycle::providerWritesAnswerColumns_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<Settings>("sms");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("operation");  // empty: a plain post
    QTest::addColumn<QVariant>("answer");    // a SimAnswer, or nothing for the default
    QTest::addColumn<QString>("providerId");
    QTest::addColumn<QString>("answerText");
    QTest::addColumn<QByteArray>("bodyHolds");

    // Wraps an inner result text in a SOAP envelope whose response and result elements are named
    // after the operation. For example, raw("SendSms", "0;123") yields a SendSmsResponse holding a
    // SendSmsResult of 0;123.
    const auto raw = [](const QString& op, const QString& inner) {
        return QVariant::fromValue(SimAnswer::raw(
            QStringLiteral(
                "<s:Envelope "
                "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><%1Response "
                "xmlns=\"http://tempuri.org/\"><%1Result>%2</%1Result></%1Response></s:Body></"
                "s:Envelope>")
                .arg(op, inner)
                .toUtf8()));
    };
    // Columns per row: selector, extra SMS settings, simulator path, expected operation, scripted
    // answer, expected OPERATORSMSID and SONUC, and a fragment the last request body must hold. An
    // empty fragment always matches.
    const Settings none;
    // Moves selector 2 to another simulator path and the SendSms operation, as the rows after the
    // first selector 2 row show.
    const Settings newApi{{"FastSMS Yeni Versiyon Aktif", "1"}};
    // Rows start with OPERATORSMSID "eski" and SONUC "eski".
    QTest::newRow("1 Pelinta keeps the columns")
        << "1" << none << ProviderSim::kPelinta << "SmsInsert_1_N" << QVariant() << "eski"
        << "eski" << QByteArray("<Recepients><string>5550001</string></Recepients>");
    QTest::newRow("2 FastSMS") << "2" << none << ProviderSim::kFastSms << "SendSmsTR" << QVariant()
                               << "FS-1"
                               << "OK" << QByteArray("<MessageContent>Mesaj 1</MessageContent>");
    // With the default answer, the result 0|1 becomes ID 1 because the 0| marker is removed, while
    // SONUC keeps 0|1.
    QTest::newRow("2 FastApi 0|") << "2" << newApi << ProviderSim::kFastApi << "SendSms"
                                  << QVariant() << "1"
                                  << "0|1" << QByteArray("<isOtn>true</isOtn>");
    // A 0; prefix also marks success: 0;123 gives ID 123, and SONUC keeps the whole text.
    QTest::newRow("2 FastApi 0;") << "2" << newApi << ProviderSim::kFastApi << "SendSms"
                                  << raw("SendSms", "0;123") << "123"
                                  << "0;123" << QByteArray();
    // Every 0| is removed, not only the first. In 0|10|7 the leading 0| goes and so does the one
    // inside 10|, which leaves 17.
    QTest::newRow("2 FastApi every 0| removed")
        << "2" << newApi << ProviderSim::kFastApi << "SendSms" << raw("SendSms", "0|10|7") << "17"
        << "0|10|7" << QByteArray();
    // Without a marker the ID becomes empty and SONUC takes the answer as it stands.
    QTest::newRow("2 FastApi no marker")
        << "2" << newApi << ProviderSim::kFastApi << "SendSms" << raw("SendSms", "HATA 5") << ""
        << "HATA 5" << QByteArray();
    // The template row posts an XML pack with no SOAP operation. Only SONUC changes, to ID:1,
    // while OPERATORSMSID keeps eski.
    QTest::newRow("3 template") << "3" << none << ProviderSim::kBulkPost << "" << QVariant()
                                << "eski"
                                << "ID:1"
                                << QByteArray(
                                       "<smspack ka=\"otel\" pwd=\"gizli\" org=\"OTEL\" "
                                       "><mesaj><metin>Mesaj 1</metin><nums>5550001</nums>");
    // With URL Post SMS Aktif the same selector posts a form body instead, and the answer columns
    // end exactly as for the template.
    QTest::newRow("3 form")
        << "3" << Settings{{"URL Post SMS Aktif", "1"}} << ProviderSim::kBulkPost << ""
        << QVariant() << "eski"
        << "ID:1"
        << QByteArray("apiNo=1&user=otel&pass=gizli&mesaj=Mesaj+1&numaralar=5550001&baslik=OTEL");
    // Here the provider fills OPERATORSMSID with DP-2 and leaves SONUC at eski.
    QTest::newRow("DataPort") << "DataPort" << none << ProviderSim::kDataportMessage << "SendSMS"
                              << QVariant() << "DP-2"
                              << "eski" << QByteArray("<GSM><Value>5550001</Value></GSM>");
    // The test body finds this row by its tag and scripts a second answer whose Results element is
    // empty. Both columns must then stay eski.
    QTest::newRow("DataPort without results keeps the columns")
        << "DataPort" << none << ProviderSim::kDataportMessage << "SendSMS" << QVariant() << "eski"
        << "eski" << QByteArray();
    // The lowercase selector reaches the same path as the capitalised one used elsewhere.
    // OPERATORSMSID becomes 1 and SONUC stays eski.
    QTest::newRow("ttmesaj in any case")
        << "ttmesaj" << none << ProviderSim::kTTMesaj << "sendSingleSMS" << QVariant() << "1"
        << "eski" << QByteArray("<sd>0</sd><ed>0</ed>");
}

// Runs one cycle over one pending row. It then checks the operation and body of the last request
// on the path, both answer columns, that DURUM became 1, and that the panel raised no message.
void TestSendCycle::providerWritesAnswerColumns() {
    QFETCH(QString, selector);
    QFETCH(Settings, sms);
    QFETCH(QByteArray, path);
    QFETCH(QString, operation);
    QFETCH(QVariant, answer);
    QFETCH(QString, providerId);
    QFETCH(QString, answerText);
    QFETCH(QByteArray, bodyHolds);
    EngineFixture f(selector, sms);
    f.start();
    f.addPending(1);
    // Seeding both columns lets an expected eski prove that the provider's answer left a column
    // untouched.
    f.store.exec("UPDATE SMS SET OPERATORSMSID='eski', SONUC='eski'");
    // An invalid QVariant leaves the simulator's default answer for the path.
    if (answer.isValid()) f.sim.sim.script(path, {answer.value<SimAnswer>()});
    // Chosen by data tag rather than by a column. The first scripted answer is the default, and
    // the second is an envelope with an empty Results element.
    if (QByteArray(QTest::currentDataTag()).contains("without results"))
        f.sim.sim.script(
            path, {SimAnswer::providerDefault(),
                   SimAnswer::raw(
                       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                       "<SendSMSResponse xmlns=\"http://ws.dataport.example/\"><SendSMSResult>"
                       "<Results/><Error>0</Error></SendSMSResult></SendSMSResponse></s:Body></"
                       "s:Envelope>")});

    // cycle() returns how many rows went out in this pass; here one pending row gives 1.
    QCOMPARE(f.cycle(), 1);
    QVERIFY2(f.panel.messages.isEmpty(), qPrintable(f.panel.messages.join(u'\n')));
    const auto requests = f.sim.sim.requests(path);
    QVERIFY(!requests.empty());
    // The last request is the one checked, so where the path was called more than once, the final
    // call must carry the operation and the body fragment.
    QCOMPARE(requests.back().operation, operation);
    QVERIFY2(requests.back().body.contains(bodyHolds), requests.back().body.constData());
    QCOMPARE(f.column(1, "OPERATORSMSID"), providerId);
    QCOMPARE(f.column(1, "SONUC"), answerText);
    QCOMPARE(f.column(1, "DURUM"), QStringLiteral("1"));
    QVERIFY(f.panel.statusTexts.last().endsWith(u" Toplam 1 Adet SMS Gönderildi..."));
}

void TestSendCycle::fastSmsCarriesTheJobId() {
    EngineFixture f("2");
    f.start();
    // Both job rows have AKTIF 0, so neither runs. With them in DTSMSJOBS, the first request must
    // carry MsgSpecialId 2.
    f.store.exec("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES ('a', 0), ('b', 0)");
    f.addPending(1);
    f.cycle();
    QVERIFY(f.sim.sim.requests(ProviderSim::kFastSms)
                .front()
                .body.contains("<MsgSpecialId>2</MsgSpecialId>"));
}

// An answer beginning with WP: lands in OPERATORSMSRESULT. OPERATORSMSID keeps its seeded eski,
// and the row is still marked sent.
void TestSendCycle::ttmesajWpAnswerGoesToResult() {
    EngineFixture f("TTMesaj");
    f.start();
    f.addPending(1);
    f.store.exec("UPDATE SMS SET OPERATORSMSID='eski'");
    f.sim.sim.script(
        ProviderSim::kTTMesaj,
        {SimAnswer::raw(
            "<s:Envelope "
            "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><sendSingleSMSResponse "
            "xmlns=\"http://tempuri.org/\"><sendSingleSMSResult>WP:Kara "
            "liste'de</sendSingleSMSResult>"
            "</sendSingleSMSResponse></s:Body></s:Envelope>")});
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.column(1, "OPERATORSMSRESULT"), QStringLiteral("WP:Kara liste'de"));
    QCOMPARE(f.column(1, "OPERATORSMSID"), QStringLiteral("eski"));
    QCOMPARE(f.column(1, "DURUM"), QStringLiteral("1"));
}

void TestSendCycle::markingByStatementWritesLogRow() {
    EngineFixture f;
    f.start();
    f.addPending(1);
    f.cycle();
    const QDate today = QDate::currentDate();
    // QuoteSqlDate writes the date as two-digit month, two-digit day and four-digit year,
    // separated by dots and wrapped in single quotes.
    QCOMPARE(QuoteSqlDate(today), u'\'' + today.toString("MM.dd.yyyy") + u'\'');
    // store.concat joins the LOG columns with | so that one compare covers table, user, operation,
    // key and change.
    QCOMPARE(f.store
                 .scalar("SELECT " +
                         f.store.concat({"[TABLE]", "'|'", "[USER]", "'|'", "ISLEM", "'|'",
                                         "KAYITNO", "'|'", "DEGISIKLIK"}) +
                         " FROM LOG")
                 .toString(),
             QStringLiteral("RES|SMS|SMSGONDER|1|GONDERILDI"));
    // SQLite's LOG keeps the front office's text; SQL Server's column is a date.
    const QVariant day = f.store.scalar("SELECT TARIH FROM LOG");
    QCOMPARE(f.store.standin() ? day.toDate() : QDate::fromString(day.toString(), "MM.dd.yyyy"),
             today);
    // SAAT only has to parse as HH:mm:ss, because its exact second depends on when the cycle ran.
    QVERIFY(
        QTime::fromString(f.store.scalar("SELECT SAAT FROM LOG").toString(), "HH:mm:ss").isValid());
}

void TestSendCycle::markingInPlace_data() {
    QTest::addColumn<QString>("dateField");
    QTest::newRow("with date field") << "GTARIH";
    QTest::newRow("without date field") << "";
}

void TestSendCycle::markingInPlace() {
    QFETCH(QString, dateField);
    EngineFixture f;
    // An empty update table name marks DURUM in the SMS row itself. The LOG count of zero checks
    // that no log row is written then.
    f.set("Veritabani", "SMS Table Durum Update Table Name", "");
    // When the date field name is empty, GTARIH keeps its seeded value.
    f.set("Veritabani", "SMS Table tarih Field Name (text)", dateField);
    f.start();
    // The old GTARIH makes either outcome visible: the unchanged text, or an ISO date-time whose
    // date is today.
    f.store.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH) VALUES ('1', 'm', 0, '2000-01-01 00:00:00')");
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.column(1, "DURUM"), QStringLiteral("1"));
    QCOMPARE(f.store.scalar("SELECT count(*) FROM LOG").toInt(), 0);
    const QString date = f.column(1, "GTARIH");
    if (dateField.isEmpty())
        QCOMPARE(date, QStringLiteral("2000-01-01 00:00:00"));
    else
        QCOMPARE(QDateTime::fromString(date, Qt::ISODate).date(), QDate::currentDate());
}

void TestSendCycle::failingLogRowShowsMessagePerRow_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    // Each row pairs a statement that makes the LOG write fail with the database's error text that
    // the first panel message must hold.
    QTest::newRow("no LOG table") << "DROP TABLE LOG"
                                  << forTestDatabase("no such table: LOG",
                                                     "Invalid object name 'LOG'");
    // RAISE(FAIL) keeps what the statement wrote so far: only the savepoint undoes it.
    // SQL Server undoes a failed statement itself; the row's transaction must go on.
    QTest::newRow("insert fails after writing")
        << forTestDatabase(
               "CREATE TRIGGER log_dolu AFTER INSERT ON LOG BEGIN SELECT RAISE(FAIL, 'log "
               "dolu'); END",
               "ALTER TABLE LOG ADD CONSTRAINT log_dolu CHECK (ISLEM <> 'SMSGONDER')")
        << forTestDatabase("log dolu", "log_dolu");
}

// Both rows are sent and marked even though the LOG write fails for each. Each failure gets its
// own message naming the row, no row stays pending, both rows get an OPERATORSMSID, and no LOG row
// survives.
void TestSendCycle::failingLogRowShowsMessagePerRow() {
    QFETCH(QString, fault);
    QFETCH(QString, text);
    EngineFixture f("ttmesaj");
    f.start();
    // The fault goes in after start() and before the rows are added, so only the cycle's LOG
    // writes meet it.
    f.store.exec(fault);
    f.addPending(2);
    QCOMPARE(f.cycle(), 2);
    QCOMPARE(f.panel.messages.size(), 2);
    QVERIFY2(f.panel.messages.first().contains(text), qPrintable(f.panel.messages.first()));
    QVERIFY(f.panel.messages.first().startsWith(u"Kayıt 1 gönderildi ve işaretlendi, LOG"));
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(f.store.scalar("SELECT count(*) FROM SMS WHERE OPERATORSMSID<>''").toInt(), 2);
    // Counted only when LOG still exists, because the first data row drops the table.
    if (f.store.hasTable("LOG")) QCOMPARE(f.store.scalar("SELECT count(*) FROM LOG").toInt(), 0);
}

void TestSendCycle::faultsAndOutages_data() {
    QTest::addColumn<Answers>("answers");  // for the next requests; a last "*" one stays
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("message");  // what the last message holds
    QTest::addColumn<QString>("status");   // what the status text ends with

    // ok is the simulator's default answer. fault builds a refusal whose text the panel repeats.
    const SimAnswer ok = SimAnswer::providerDefault();
    const auto fault = [](const char* text) { return SimAnswer::fault(false, text); };
    // Row 3 is refused. After the three scripted answers run out, rows 4 and 5 are still accepted,
    // so 4 of 5 rows go out over 5 requests.
    QTest::newRow("a fault refuses one row, the rest go out")
        << Answers{ok, ok, fault("Numara geçersiz")} << false << 4 << 5
        << "Kayıt 3 sağlayıcı tarafından reddedildi"
        << " Toplam 4 Adet SMS Gönderildi... (1 Adet SMS Sağlayıcı Tarafından Reddedildi)";
    // Every request gets the same fault. After the third equal refusal the loop stops with 0 sent
    // and 3 requests, and rows 4 and 5 are never tried.
    QTest::newRow("three equal faults in a row end the loop")
        << Answers{fault("Yetkisiz")} << true << 0 << 3 << "art arda 3 mesajı aynı hatayla reddetti"
        << " (3 Adet SMS Sağlayıcı Tarafından Reddedildi)";
    // Faults that differ from their neighbour never make three equal in a row, so all 5 rows are
    // tried and all are refused.
    QTest::newRow("alternating faults do not")
        << Answers{fault("A"), fault("B"), fault("A"), fault("B"), fault("A")} << false << 0 << 5
        << "Kayıt 5 sağlayıcı"
        << " (5 Adet SMS Sağlayıcı Tarafından Reddedildi)";
    // A 503 on the third request ends the cycle at once: rows 1 and 2 are sent, and rows 4 and 5
    // are never tried.
    QTest::newRow("an HTTP error ends the loop") << Answers{ok, ok, SimAnswer::httpStatus(503)}
                                                 << false << 2 << 3 << "Service Unavailable (503)"
                                                 << " Toplam 2 Adet SMS Gönderildi...";
    // An answer with no SOAP envelope also ends the loop, after 1 row sent. The empty message text
    // matches any last message.
    QTest::newRow("an answer that is no SOAP ends the loop")
        << Answers{ok, SimAnswer::raw("OK 12345")} << false << 1 << 2 << ""
        << " Toplam 1 Adet SMS Gönderildi...";
}

// Every refused or untried row stays pending, which the 5 - sent count checks. The timer stays
// enabled, so these faults end a cycle without switching sending off.
void TestSendCycle::faultsAndOutages() {
    QFETCH(Answers, answers);
    QFETCH(bool, sticky);
    QFETCH(int, sent);
    QFETCH(int, requests);
    QFETCH(QString, message);
    QFETCH(QString, status);
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(5);
    // When sticky, every request gets the first answer. Otherwise the list is used once, in order.
    if (sticky)
        f.sim.sim.always(ProviderSim::kTTMesaj, answers.front());
    else
        f.sim.sim.script(ProviderSim::kTTMesaj, {answers.begin(), answers.end()});
    QCOMPARE(f.cycle(), sent);
    QCOMPARE(int(f.sim.sim.requests(ProviderSim::kTTMesaj).size()), requests);
    QCOMPARE(f.pendingCount(), 5 - sent);
    QVERIFY(!f.panel.messages.isEmpty());
    QVERIFY2(f.panel.messages.last().contains(message), qPrintable(f.panel.messages.last()));
    QVERIFY2(f.panel.statusTexts.last().endsWith(status), qPrintable(f.panel.statusTexts.last()));
    QVERIFY(f.engine->timer().isEnabled());  // sending still on
}

// Each row puts a bad value into one Veritabani name setting and gives the text the single panel
// message must hold. That is Geçersiz for names the engine rejects itself, or the database's error
// text for names it lets through.
void TestSendCycle::badNamesSendNothing_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("update table with a statement") << "SMS Table Durum Update Table Name"
                                                   << "SMS; DELETE FROM SMS"
                                                   << "Geçersiz";
    QTest::newRow("key with a statement") << "SMS Table Key Field Name"
                                          << "ID; DELETE FROM SMS"
                                          << "Geçersiz";
    // [SMS-2] is well formed, so it reaches the database, which reports the missing table.
    QTest::newRow("bracketed name that is no table")
        << "SMS Table Durum Update Table Name"
        << "[SMS-2]" << forTestDatabase("no such table: SMS-2", "Invalid object name 'SMS-2'");
    // [SMS]] leaves a bracket open and is rejected before any SQL runs.
    QTest::newRow("bracket left open") << "SMS Table Durum Update Table Name"
                                       << "[SMS]]"
                                       << "Geçersiz";
    QTest::newRow("date field of the poll") << "SMS Table tarih Field Name (text)"
                                            << "GTARIH)--"
                                            << "Geçersiz";
    // ANAHTAR is a well-formed name the pending list lacks, so it too reaches the database and
    // fails there.
    QTest::newRow("key column the list lacks")
        << "SMS Table Key Field Name"
        << "ANAHTAR" << forTestDatabase("no such column: ANAHTAR", "Invalid column name 'ANAHTAR'");
}

// Whatever the bad name, no request reaches the provider, both rows stay pending, and the SMS
// count stays 2, so an injected DELETE never ran.
void TestSendCycle::badNamesSendNothing() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    EngineFixture f("ttmesaj");
    f.set("Veritabani", key, value);
    f.start();
    f.addPending(2);
    QCOMPARE(f.cycle(), 0);
    QVERIFY(f.sim.sim.requests().empty());
    QVERIFY2(f.panel.messages.size() == 1, qPrintable(f.panel.messages.join(u'\n')));
    QVERIFY2(f.panel.messages.first().contains(message), qPrintable(f.panel.messages.first()));
    QCOMPARE(f.pendingCount(), 2);
    QCOMPARE(f.store.scalar("SELECT count(*) FROM SMS").toInt(), 2);
}

// Bracketed names, including a table name with a space and a dash, are used as given. Key 1's
// DURUM in that table must become 1 with no message.
void TestSendCycle::bracketedNamesAreMarked() {
    EngineFixture f("ttmesaj");
    f.set("Veritabani", "SMS Table Durum Update Table Name", "[SMS Durum-2]");
    f.set("Veritabani", "SMS Table Key Field Name", "[ID]");
    f.set("Veritabani", "SMS Table gönderildidurumu (int) Field Name", "[DURUM]");
    f.set("Veritabani", "SMS Table telefon Field Name (text)", "[TEL]");
    f.set("Veritabani", "SMS Table mesaj Field Name (text)", "[MESAJ]");
    f.start();
    // The separate update table holds key 1 at DURUM 0, ready for the mark to flip it.
    f.store.exec("CREATE TABLE [SMS Durum-2] (ID integer, DURUM int)");
    f.store.exec("INSERT INTO [SMS Durum-2] VALUES (1, 0)");
    f.addPending(1);
    QCOMPARE(f.cycle(), 1);
    QVERIFY2(f.panel.messages.isEmpty(), qPrintable(f.panel.messages.join(u'\n')));
    QCOMPARE(f.store.scalar("SELECT DURUM FROM [SMS Durum-2]").toInt(), 1);
}

// Another writer holds the database past the busy time-out (ten seconds).
void TestSendCycle::lockedDatabaseSendsNothing() {
    // SQLite's log lets the list be read under another's write; SQL Server's
    // writer blocks that read too (the write check's time-out: tst_sqlserverfaults).
    if (onStandin()) QSKIP("a writer that leaves readers alone is SQLite's write-ahead log");
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(2);
    f.fdm->jobs.open();  // the jobs read before the lock is taken
    // BEGIN IMMEDIATE takes the write lock on the store's connection and holds it through the
    // cycle. The cycle's write then fails with a locked error after the busy time-out.
    f.store.exec("BEGIN IMMEDIATE");
    const int sent = f.cycle();
    // Releasing the lock lets the next cycle send both rows, which shows the failed cycle left
    // them pending.
    f.store.exec("ROLLBACK");
    QCOMPARE(sent, 0);
    QVERIFY(f.sim.sim.requests().empty());
    QCOMPARE(f.panel.messages.size(), 1);
    QVERIFY2(f.panel.messages.first().contains(u"locked"), qPrintable(f.panel.messages.first()));
    QCOMPARE(f.cycle(), 2);
}

namespace {
// The mark of a row fails: a trigger on SQLite, a CHECK constraint on SQL Server.
const char* kMarkRefused =
    "CREATE TRIGGER disk_dolu BEFORE UPDATE OF DURUM ON SMS BEGIN SELECT RAISE(FAIL, 'disk "
    "dolu'); END";
const char* kMarkRefusedSqlServer = "ALTER TABLE SMS ADD CONSTRAINT disk_dolu CHECK (DURUM <> 1)";
}  // namespace

void TestSendCycle::failedMarkIsNeverSentAgain_data() {
    QTest::addColumn<QString>("updateTable");
    QTest::addColumn<QString>("fault");   // makes the mark fail after the send
    QTest::addColumn<QString>("repair");  // lets the next mark succeed
    QTest::addColumn<QString>("marked");  // counts the marked row afterwards
    const QString trigger = forTestDatabase(kMarkRefused, kMarkRefusedSqlServer);
    const QString repair =
        forTestDatabase("DROP TRIGGER disk_dolu", "ALTER TABLE SMS DROP CONSTRAINT disk_dolu");
    // Marking first by statement through SMS, then in place. In both cases the repaired mark must
    // leave DURUM 1 together with the provider ID 1.
    QTest::newRow("by statement, the write fails")
        << "SMS" << trigger << repair
        << "SELECT count(*) FROM SMS WHERE DURUM=1 AND OPERATORSMSID='1'";
    QTest::newRow("in place, the write fails")
        << "" << trigger << repair
        << "SELECT count(*) FROM SMS WHERE DURUM=1 AND OPERATORSMSID='1'";
    // DIGER starts empty, so the update finds no row for key 1. Inserting that row is the repair.
    QTest::newRow("by statement, no row changes") << "DIGER"
                                                  << "CREATE TABLE DIGER (ID integer, DURUM int)"
                                                  << "INSERT INTO DIGER VALUES (1, 0)"
                                                  << "SELECT count(*) FROM DIGER WHERE DURUM=1";
}

void TestSendCycle::failedMarkIsNeverSentAgain() {
    QFETCH(QString, updateTable);
    QFETCH(QString, fault);
    QFETCH(QString, repair);
    QFETCH(QString, marked);
    EngineFixture f("ttmesaj");
    f.set("Veritabani", "SMS Table Durum Update Table Name", updateTable);
    f.start();
    f.store.exec(fault);
    f.addPending(1);
    const auto sends = [&] { return f.sim.sim.requests(ProviderSim::kTTMesaj).size(); };

    // First cycle: the row is sent and counted, but its mark fails. One message says so, and key 1
    // lands in sentNotMarked.
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(sends(), size_t(1));
    QCOMPARE(f.panel.messages.size(), 1);
    QVERIFY2(f.panel.messages.first().startsWith(u"Kayıt 1 gönderildi ama"),
             qPrintable(f.panel.messages.first()));
    QCOMPARE(f.engine->cycle().sentNotMarked(), QList<QString>{"1"});
    // The answer columns went back with the failed mark: one transaction.
    QCOMPARE(f.column(1, "OPERATORSMSID"), QStringLiteral("<null>"));

    f.cycle();  // the mark fails again: not sent, not said again
    QCOMPARE(sends(), size_t(1));
    QCOMPARE(f.panel.messages.size(), 1);

    // The ledger keeps it in the database; no file beside the settings.
    QVERIFY(!QFile::exists(unmarkedRowsPath(f.store.iniPath())));
    // The key is kept in the database's ledger table with the state sent-not-marked.
    QCOMPARE(f.store.scalar("SELECT STATE FROM TELVORA_DELIVERY WHERE MSGKEY='1'").toString(),
             QStringLiteral("sent-not-marked"));
    f.start();  // a restart remembers the row
    f.cycle();
    QCOMPARE(sends(), size_t(1));

    // After the repair, the next cycle writes the mark with no new request, empties sentNotMarked
    // and deletes the ledger row.
    f.store.exec(repair);
    f.cycle();
    QCOMPARE(sends(), size_t(1));
    QCOMPARE(f.store.scalar(marked).toInt(), 1);
    QVERIFY(f.engine->cycle().sentNotMarked().isEmpty());
    QCOMPARE(f.store.scalar("SELECT count(*) FROM TELVORA_DELIVERY").toInt(), 0);
    QCOMPARE(f.panel.progressLines.last(),
             QStringLiteral("Kayıt 1 gönderildi olarak işaretlendi."));
}

// A database that refused one mark would refuse the next: nothing more goes out.
void TestSendCycle::failedMarkEndsTheCycle() {
    EngineFixture f("ttmesaj");
    f.start();
    // store.sql picks the SQLite text or the SQL Server text, in the same order as
    // forTestDatabase.
    f.store.exec(f.store.sql(kMarkRefused, kMarkRefusedSqlServer));
    f.addPending(3);
    // Row 1 is sent and left unmarked, and rows 2 and 3 are never requested.
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.sim.sim.requests().size(), size_t(1));
    QCOMPARE(f.engine->cycle().sentNotMarked(), QList<QString>{"1"});
}

// Rows the provider refused wait their backoff; the rows behind them go out
// at the next cycle, so undeliverable rows at the head of the list cannot
// hold the queue.
void TestSendCycle::refusedRowsWaitWhileOthersGo() {
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(5);
    const SimAnswer refused = SimAnswer::fault(false, "Gecersiz numara");
    f.sim.sim.script(ProviderSim::kTTMesaj, {refused, refused, refused});
    QCOMPARE(f.cycle(), 0);  // three new rows refused alike: the account is refused
    f.sim.sim.clearRequests();
    // In the second cycle rows 1 to 3 are waiting out their backoff. Only rows 4 and 5 are
    // requested, in that order, and the default answer accepts them, so 3 rows stay pending.
    QCOMPARE(f.cycle(), 2);
    const auto requests = f.sim.sim.requests(ProviderSim::kTTMesaj);
    QCOMPARE(requests.size(), size_t(2));
    QVERIFY(requests.at(0).body.contains("5550004") && requests.at(1).body.contains("5550005"));
    QCOMPARE(f.pendingCount(), 3);
}

void TestSendCycle::rowWithoutKeyIsNotSent() {
    EngineFixture f("ttmesaj");
    // KULLANICI serves as the key, with in-place marking. A row whose key is NULL could not be
    // found again to mark it.
    f.set("Veritabani", "SMS Table Key Field Name", "KULLANICI");
    f.set("Veritabani", "SMS Table Durum Update Table Name", "");
    f.start();
    f.store.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM, KULLANICI) VALUES ('5551', 'a', 0, NULL), "
        "('5552', 'b', 0, 'k2')");
    // The row with the NULL key is skipped before any request, so only the k2 row goes out.
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.sim.sim.requests().size(), size_t(1));
    QCOMPARE(
        f.panel.messages,
        QStringList{"5551 numarasına giden kaydın KULLANICI alanı boş; kayıt işaretlenemeyeceği "
                    "için gönderilmedi."});
    // In the next cycle the k2 row is already marked, and the skipped row is passed over without a
    // second message or request.
    QCOMPARE(f.cycle(), 0);
    QCOMPARE(f.panel.messages.size(), 1);  // said once
    QCOMPARE(f.sim.sim.requests().size(), size_t(1));
}

// A stop request (SIGTERM) during the pause ends it, and no further row goes out.
void TestSendCycle::stopRequestEndsThePause() {
    EngineFixture f("ttmesaj");
    f.start();
    // A ten-minute wait between rows. The test ends quickly only if the stop request cuts that
    // wait short.
    f.engine->cycle().setRowWait(std::chrono::minutes(10));
    f.addPending(3);
    // The row-done hook requests the stop right after row 1, so the pause before row 2 ends and
    // rows 2 and 3 stay pending.
    f.engine->cycle().setRowDone([](const SendCycle::RowTiming&) { requestProcessStop(); });
    const int sent = f.cycle();
    // Cleared before the checks, because a failing QCOMPARE returns early and would otherwise
    // leave the process-wide request set for later tests.
    clearProcessStopRequest();
    QCOMPARE(sent, 1);
    QCOMPARE(f.pendingCount(), 2);
}

namespace {
std::atomic<int> aliveReports{0};
void countAlive() noexcept { ++aliveReports; }

// Reads the calling thread's count of voluntary context switches (RUSAGE_THREAD is a Linux
// extension). Each wait that really blocks adds at least one.
long sleepsOfThisThread() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
}  // namespace

void TestSendCycle::pauseWakesOnlyForASupervisor_data() {
    QTest::addColumn<bool>("supervised");
    QTest::newRow("no watchdog: one sleep") << false;
    QTest::newRow("watchdog: woken to report") << true;
}

// A pause sleeps to its end in one wait unless a watchdog listens, which
// hears from it every second.
void TestSendCycle::pauseWakesOnlyForASupervisor() {
    QFETCH(bool, supervised);
    aliveReports = 0;
    // With a sink installed the wait reports liveness; nullptr installs none.
    setAliveSink(supervised ? &countAlive : nullptr);
    const long before = sleepsOfThisThread();
    // No stop was requested, so the 2.5 second wait runs to its end and returns false.
    QVERIFY(!waitForProcessStop(std::chrono::milliseconds(2500)));
    const long sleeps = sleepsOfThisThread() - before;
    // Removed before the checks, so a failed check cannot leave a sink installed for later tests.
    setAliveSink(nullptr);
    if (supervised) {
        // Over 2.5 seconds with a report each second, at least 3 reports and 3 sleeps are
        // expected. Without a sink the whole wait takes at most one sleep.
        QVERIFY2(aliveReports >= 3, qPrintable(QString::number(aliveReports)));
        QVERIFY(sleeps >= 3);
    } else {
        QVERIFY2(sleeps <= 1, qPrintable(QString::number(sleeps)));
    }
}

void TestSendCycle::controlCharactersReachTheProvider_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<Settings>("sms");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("bodyHolds");
    QTest::addColumn<QStringList>("said");  // the row's text changed on its way
    // The two control characters in the row's text cannot be carried in the provider's XML, so
    // they are dropped, and the panel says so once for the row.
    const QStringList dropped{
        "Kayıt 1: metindeki 2 denetim karakteri (NUL gibi) sağlayıcının XML "
        "isteğinde taşınamadığı için çıkarılarak gönderiliyor"};
    // In the XML bodies the CR becomes &#13; and the LF stays, while the two control characters
    // are gone.
    QTest::newRow("SOAP") << "TTMesaj" << Settings{} << ProviderSim::kTTMesaj
                          << QByteArray("<message>Satır 1&#13;\nSatır 2</message>") << dropped;
    QTest::newRow("XML template") << "3" << Settings{} << ProviderSim::kBulkPost
                                  << QByteArray("<metin>Satır 1&#13;\nSatır 2</metin>") << dropped;
    // The form post percent-encodes its text, so CR, LF and both control characters reach the
    // provider and nothing is said.
    QTest::newRow("form post keeps the text")
        << "3" << Settings{{"URL Post SMS Aktif", "1"}} << ProviderSim::kBulkPost
        << QByteArray("mesaj=Sat%C4%B1r+1%0D%0ASat%01%C4%B1r+2%1F") << QStringList();
}

void TestSendCycle::controlCharactersReachTheProvider() {
    QFETCH(QString, selector);
    QFETCH(Settings, sms);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, bodyHolds);
    QFETCH(QStringList, said);
    EngineFixture f(selector, sms);
    f.start();
    // The text has CR LF between its two lines, one control character inside the second line and
    // another at its end.
    f.store.exec(f.store.sql(
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Satır 1' || char(13, 10) "
        "|| 'Sat' || char(1) || 'ır 2' || char(31), 0)",
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', N'Satır 1' + NCHAR(13) + NCHAR(10) "
        "+ N'Sat' + NCHAR(1) + N'ır 2' + NCHAR(31), 0)"));
    QCOMPARE(f.cycle(), 1);
    // Only messages about row 1's text are compared, so other messages do not disturb the check.
    QCOMPARE(f.panel.messages.filter(u"Kayıt 1: metin"), said);
    const QByteArray body = f.sim.sim.requests(path).front().body;
    QVERIFY2(body.contains(bodyHolds), body.constData());
    // Bodies that are not form posts must also parse as an XML document.
    if (!body.contains("mesaj=")) QVERIFY(QDomDocument().setContent(body));
}

void TestSendCycle::sendingSwitchedOffMidCycle() {
    EngineFixture f;
    f.start();
    f.addPending(3);
    // The operator's stop click, as soon as the first row is done.
    f.engine->cycle().setRowDone([&](const SendCycle::RowTiming&) {
        // Switches sending off and applies it from inside the cycle, as an operator's click
        // between rows would.
        f.engine->setSendingOn(false);
        f.engine->applySendingState();
    });
    // The cycle stops after row 1: two rows stay pending, the timer is off, and the caption offers
    // to start sending again.
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.pendingCount(), 2);
    QVERIFY(!f.engine->timer().isEnabled());
    QCOMPARE(f.engine->caption().text(), QStringLiteral("Gönderimi Başlat"));
}

void TestSendCycle::sentPageIsWalkedWithoutSending() {
    EngineFixture f;
    f.start();
    f.store.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 1), ('2', 'b', 1)");
    // The Sent page lists rows whose DURUM is 1. Walking it sends nothing, and the status reports
    // 0 sent.
    f.fdm->setListPage(DataModule::ListPage::Sent);
    QCOMPARE(f.cycle(), 0);
    QVERIFY(f.sim.sim.requests().empty());
    QVERIFY(f.panel.statusTexts.last().endsWith(u" Toplam 0 Adet SMS Gönderildi..."));
}

void TestSendCycle::unknownSelectorSendsAndMarksNothing() {
    // The lowercase form of a selector that the data rows above use capitalised is not recognised.
    // So the cycle only reports the unknown selector, leaving both rows pending and unrequested.
    EngineFixture f("dataport");
    f.start();
    f.addPending(2);
    QCOMPARE(f.cycle(), 0);
    QCOMPARE(f.panel.messages, QStringList{"Tanımsız SMS firması: dataport"});
    QCOMPARE(f.pendingCount(), 2);
    QVERIFY(f.sim.sim.requests().empty());
}

void TestSendCycle::emptyListLeavesTimerAlone() {
    EngineFixture f;
    f.start();
    f.engine->timer().setEnabled(false);  // whatever state it has stays
    QCOMPARE(f.cycle(), 0);
    // An empty list only sets the status text and does not switch the disabled timer on.
    QVERIFY(f.panel.statusTexts.last().endsWith(u" : Gönderilecek Kayıt Bulunumadı"));
    QVERIFY(!f.engine->timer().isEnabled());
}

void TestSendCycle::jobsFeedTheSameCycle() {
    EngineFixture f;
    f.start();
    // Two jobs are added. The active one's select copies unread KAYNAK rows into SMS, and its
    // update marks them read. The one with AKTIF 0 has an insert that must never run.
    f.store.exec(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES "
        "('kopya', 'INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT TEL, MESAJ, 0 FROM KAYNAK WHERE "
        "ALINDI=0', "
        "'UPDATE KAYNAK SET ALINDI=1', 1),"
        "('pasif', 'INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (''x'', ''y'', 0)', '', 0)");
    // The source table is created after the job rows but before the cycle, which is when the
    // active job runs.
    f.store.exec("CREATE TABLE KAYNAK (TEL nvarchar(20), MESAJ nvarchar(200), ALINDI int)");
    f.store.exec("INSERT INTO KAYNAK VALUES ('5551', " + f.store.text("Doğum gününüz kutlu olsun") +
                 ", 0)");
    // The job's copied row is sent in the same cycle that created it.
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.store.scalar("SELECT count(*) FROM SMS WHERE DURUM=1").toInt(), 1);
    QCOMPARE(f.cycle(), 0);  // the update statement took the source row off
    // Still one SMS row: the inactive job added nothing, and the source row was not copied a
    // second time.
    QCOMPARE(f.store.scalar("SELECT count(*) FROM SMS").toInt(), 1);
}

// Through ODBC the columns' declared lengths are known (SQL Server refuses a
// longer value); the SQLite ODBC driver stands in for the server on SQLite.
void TestSendCycle::answersAreCutToTheirColumns() {
    EngineFixture f("2", {{"FastSMS Yeni Versiyon Aktif", "1"}});
    // Off the SQL Server path, the connection goes through the SQLite ODBC driver to the same
    // file, so the columns' declared lengths apply.
    if (!f.store.standin())
        f.set("Veritabani", "ConnectionStr", "Driver={SQLite3};Database=" + f.store.dbPath());
    f.start();
    f.addPending(1);
    // A 600-character ID, longer than the 500 characters the checks below expect each column to
    // keep.
    const QString id = QString(600, u'7');
    f.sim.sim.script(
        ProviderSim::kFastApi,
        {SimAnswer::raw(QStringLiteral("<s:Envelope xmlns:s=\"http://schemas.xmlsoap."
                                       "org/soap/envelope/\"><s:Body><SendSmsResponse "
                                       "xmlns=\"http://tempuri.org/\"><SendSmsResult>0|%1"
                                       "</SendSmsResult></SendSmsResponse></s:Body></"
                                       "s:Envelope>")
                            .arg(id)
                            .toUtf8())});
    QCOMPARE(f.cycle(), 1);
    QVERIFY2(f.panel.messages.isEmpty(), qPrintable(f.panel.messages.join(u'\n')));
    // Both columns are cut to their first 500 characters. OPERATORSMSID keeps 500 sevens, and
    // SONUC keeps 0| followed by 498 sevens.
    QCOMPARE(f.column(1, "OPERATORSMSID"), id.left(500));
    QCOMPARE(f.column(1, "SONUC"), ("0|" + id).left(500));
    QCOMPARE(f.pendingCount(), 0);
}

// Bytes that are no UTF-8 reach the provider as U+FFFD; the row is named.
void TestSendCycle::invalidUtf8IsSaid() {
    // Skipped on the SQL Server path. The cast stores bytes that are not valid UTF-8 in a text
    // column.
    if (onStandin()) QSKIP("bytes that are no UTF-8 in a text column are SQLite's");
    EngineFixture f("ttmesaj");
    f.start();
    f.store.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', CAST(X'4D6572FF6261' AS TEXT), 0)");
    QCOMPARE(f.cycle(), 1);
    // Exactly one message about invalid UTF-8, naming row 1, while the row is still sent.
    QCOMPARE(f.panel.messages.filter(u"geçersiz UTF-8").size(), 1);
    QVERIFY(f.panel.messages.filter(u"geçersiz UTF-8").first().startsWith(u"Kayıt 1: "));
}

// A row inserted without a status is pending; one of no known status goes
// nowhere, and the start says so once.
void TestSendCycle::rowsOfAnotherStatusAreSaidOnce() {
    EngineFixture f("ttmesaj");
    f.start();
    f.store.exec("INSERT INTO SMS (TEL, MESAJ) VALUES ('5550001', 'Durumsuz')");
    f.store.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5550002', 'Bos', NULL)");
    f.store.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5550003', 'Yedi', 7)");
    // startUp(false) runs the start-up checks again now that the three rows exist, which is when
    // rows of another status are reported.
    f.engine->startUp(false);
    // Of the three rows, two are reported as neither 0 nor 1 in a single message, and the cycle
    // then sends one.
    QCOMPARE(f.panel.messages.filter(u"ne 0 ne 1").size(), 1);
    QVERIFY2(f.panel.messages.filter(u"ne 0 ne 1").first().startsWith(u"SMS tablosunda 2 satırın"),
             qPrintable(f.panel.messages.join(u'\n')));
    QCOMPARE(f.cycle(), 1);
}

// Runs the tests without a GUI application object. The moc include below supplies the meta-object
// code for the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestSendCycle)
#include "tst_sendcycle.moc"
