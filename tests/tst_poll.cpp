/*
 * Tests the delivery poll, PollDeliveryStatus, against a simulated provider. Each test builds an
 * EngineFixture for one provider selector, applies settings before start(), seeds the message
 * table after it, runs the poll, then checks three things: the requests the simulator recorded,
 * the panel's messages and the stored OPERATORSMSRESULT values. addSentRows gives a mixed set of
 * rows of which only three qualify for a question. results reads the stored answers back in ID
 * order.
 */
#include <QTest>

#include "EngineFixture.h"
#include "core/StopRequest.h"
#include "engine/DeliveryPoll.h"

// The delivery poll over the configured message table.
class TestPoll : public QObject {
    Q_OBJECT

private slots:
    void fastApiStatusRule_data();
    void fastApiStatusRule();
    void eachServingProvider_data();
    void eachServingProvider();
    void onlyEligibleRowsAreAsked();
    void dayBoundary_data();
    void dayBoundary();
    void withoutDateField_data();
    void withoutDateField();
    void selectorsWithoutPoll_data();
    void selectorsWithoutPoll();
    void errorAtSecondOfThreeRows();
    void answersAreKeptAcrossBatchesAndAStop_data();
    void answersAreKeptAcrossBatchesAndAStop();
    void dataportErrorIsStored();
};

using Settings = QList<QPair<QString, QString>>;
// Settings must be a registered metatype to serve as a QTest column type and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Settings)

namespace {
// Three sent rows of today waiting for a result, one already answered, one too old.
void addSentRows(EngineFixture& f) {
    const StoreFixture& s = f.store;
    // Only rows 1 to 3 are asked. Row 2's empty result still counts as waiting, like NULL, and row
    // 3 writes now in the T form. Row 4 is already answered, row 5 is two days old, row 6 has no
    // operator id and row 7 has DURUM 0, so none of them is asked.
    f.store.exec(
        QStringLiteral(
            "INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID, OPERATORSMSRESULT) VALUES "
            "('1', 'a', 1, %1, 'ID-1', NULL),"
            "('2', 'b', 1, %2, 'ID-2', ''),"
            "('3', 'c', 1, %3, 'ID-3', NULL),"
            "('4', 'd', 1, %1, 'ID-4', 'TAMAM'),"
            "('5', 'e', 1, %4, 'ID-5', NULL),"
            "('6', 'f', 1, %1, '', NULL),"
            "('7', 'g', 0, %1, 'ID-7', NULL)")
            .arg(s.localNow(), s.localNow(-2 * 3600), s.localNow(0, true), s.localNow(-2 * 86400)));
}

// NULL is shown as "-" but an empty string stays empty, so "ILETILDI,,-" tells a kept empty value
// apart from a row never written.
QString results(EngineFixture& f, const QString& table = QStringLiteral("SMS")) {
    return f.store
        .list(
            QStringLiteral("SELECT COALESCE(OPERATORSMSRESULT,'-') FROM %1 ORDER BY ID").arg(table))
        .join(u',');
}
}  // namespace

// The status is the single character after the first "|" or ";"; for example "5|0|3" gives "0" and
// "0|" gives "". An answer without a marker is kept whole.
void TestPoll::fastApiStatusRule_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0| then a digit") << "0|2"
                                     << "2";
    QTest::newRow("one character only") << "0|21"
                                        << "2";
    QTest::newRow("0; then a digit") << "0;5"
                                     << "5";
    QTest::newRow("marker alone") << "0|"
                                  << "";
    QTest::newRow("first | decides") << "5|0|3"
                                     << "0";
    QTest::newRow("no marker: whole answer") << "HATA"
                                             << "HATA";
}

void TestPoll::fastApiStatusRule() {
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    QCOMPARE(fastApiStatus(answer), expected);
}

void TestPoll::eachServingProvider_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<Settings>("sms");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("requestsPerRow");
    // requestsPerRow is 1 for every provider here, so each eligible row costs exactly one request.
    QTest::newRow("FastSMS") << "2" << Settings{} << ProviderSim::kFastSms << "GetSmsReport"
                             << "DELIVERED" << 1;
    QTest::newRow("FastApi") << "2" << Settings{{"FastSMS Yeni Versiyon Aktif", "1"}}
                             << ProviderSim::kFastApi << "GetStatus"
                             << "2" << 1;
    QTest::newRow("Dataport") << "DataPort" << Settings{} << ProviderSim::kDataportReport
                              << "GetMessageStatus"
                              << "DELIVERED" << 1;
    QTest::newRow("TTMesaj") << "TTMesaj" << Settings{} << ProviderSim::kTTMesaj
                             << "getSmsDetailFromID"
                             << "ILETILDI" << 1;
}

void TestPoll::eachServingProvider() {
    QFETCH(QString, selector);
    QFETCH(Settings, sms);
    QFETCH(QByteArray, path);
    QFETCH(QString, operation);
    QFETCH(QString, result);
    QFETCH(int, requestsPerRow);
    EngineFixture f(selector, sms);
    // Reports go to the built-in endpoint even when the send address points elsewhere.
    f.set("SMS", "SMS Firma 2 URL Adres", "http://127.0.0.1:1/elsewhere.asmx");
    f.start();
    addSentRows(f);
    PollDeliveryStatus(*f.fdm);
    QVERIFY2(f.panel.messages.isEmpty(), qPrintable(f.panel.messages.join(u'\n')));
    const auto asked = f.sim.sim.requests(path);
    // Three eligible rows from addSentRows times the requests per row.
    QCOMPARE(int(asked.size()), 3 * requestsPerRow);
    // The operation recorded for the request names the provider's report call, which tells which
    // protocol was spoken.
    QCOMPARE(asked.back().operation, operation);
    QVERIFY(asked.front().body.contains("ID-1"));
    // All three eligible rows get the same answer, including row 2, whose empty result is
    // overwritten. Rows 4 to 7 stay as seeded.
    QCOMPARE(results(f), QStringLiteral("%1,%1,%1,TAMAM,-,-,-").arg(result));
}

void TestPoll::onlyEligibleRowsAreAsked() {
    EngineFixture f("TTMesaj");
    f.start();
    addSentRows(f);
    PollDeliveryStatus(*f.fdm);
    PollDeliveryStatus(*f.fdm);  // answered rows are not asked again
    // Three questions in all: the second poll asks nothing, because the first stored an answer for
    // every eligible row.
    QCOMPARE(f.sim.sim.requests(ProviderSim::kTTMesaj).size(), size_t(3));
}

// The last day ends to the second in both ways a date is written: the index's
// range by date alone would take the whole boundary day.
void TestPoll::dayBoundary_data() {
    QTest::addColumn<bool>("isoT");  // SQLite's text with a T (a date column has no form)
    QTest::addColumn<int>("shift");  // seconds from a day ago
    QTest::addColumn<bool>("asked");
    // The row is dated shift - 86400 seconds from now. A shift of 60 gives 86340 seconds ago,
    // inside the last day, and -60 gives 86460 seconds ago, just outside.
    QTest::newRow("a minute inside") << false << 60 << true;
    QTest::newRow("a minute inside, T form") << true << 60 << true;
    QTest::newRow("a minute outside") << false << -60 << false;
    QTest::newRow("a minute outside, T form") << true << -60 << false;
    QTest::newRow("an hour outside, T form") << true << -3600 << false;
}

void TestPoll::dayBoundary() {
    QFETCH(bool, isoT);
    QFETCH(int, shift);
    QFETCH(bool, asked);
    EngineFixture f("TTMesaj");
    f.start();
    // The row's date text is written by the store in the plain form or, with isoT, in the T form.
    f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID) VALUES "
                                "('1', 'a', 1, %1, 'ID-1')")
                     .arg(f.store.localNow(shift - 86400, isoT)));
    PollDeliveryStatus(*f.fdm);
    QCOMPARE(f.sim.sim.requests(ProviderSim::kTTMesaj).size(), size_t(asked ? 1 : 0));
}

// An empty date setting is allowed: the poll then limits to the last day by
// GTARIH where the table has it, and asks about every sent row otherwise.
void TestPoll::withoutDateField_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    // Row 5, two days old, stays unasked when the table has GTARIH. In ESKI, which has no date
    // column, it is asked too. Rows 6 and 7 stay unasked in both tables.
    QTest::newRow("table with GTARIH") << "SMS"
                                       << "ILETILDI,ILETILDI,ILETILDI,TAMAM,-,-,-";
    QTest::newRow("table without a date column") << "ESKI"
                                                 << "ILETILDI,ILETILDI,ILETILDI,TAMAM,ILETILDI,-,-";
}

void TestPoll::withoutDateField() {
    QFETCH(QString, table);
    QFETCH(QString, expected);
    EngineFixture f("TTMesaj");
    f.set("Veritabani", "SMS Table name", table);
    f.set("Veritabani", "SMS Table tarih Field Name (text)", "");
    f.start();
    addSentRows(f);
    // ESKI is created after start and copies the SMS rows with their IDs, so results lists them in
    // the same order.
    f.store.exec(
        "CREATE TABLE ESKI (ID int, TEL nvarchar(20), MESAJ nvarchar(200), DURUM int, "
        "OPERATORSMSID nvarchar(500), OPERATORSMSRESULT nvarchar(500))");
    f.store.exec(
        "INSERT INTO ESKI SELECT ID, TEL, MESAJ, DURUM, OPERATORSMSID, OPERATORSMSRESULT FROM SMS");
    f.panel.messages.clear();  // the start said ESKI was not there yet
    PollDeliveryStatus(*f.fdm);
    QVERIFY2(f.panel.messages.isEmpty(), qPrintable(f.panel.messages.join(u'\n')));
    QCOMPARE(results(f, table), expected);
}

void TestPoll::selectorsWithoutPoll_data() {
    QTest::addColumn<QString>("selector");
    QTest::newRow("Pelinta") << "1";
    QTest::newRow("plain post") << "3";
    // The capital spelling gets no poll, so the selector is matched with its case, as this row
    // shows.
    QTest::newRow("TTMESAJ in capitals") << "TTMESAJ";
}

void TestPoll::selectorsWithoutPoll() {
    QFETCH(QString, selector);
    EngineFixture f(selector);
    f.start();
    addSentRows(f);
    // The open preview query lets the test show that a selector without a poll leaves it
    // untouched.
    f.fdm->preview.setCommandText("SELECT 1 AS X");
    f.fdm->preview.open();
    PollDeliveryStatus(*f.fdm);
    QVERIFY(f.sim.sim.requests().empty());
    QCOMPARE(f.fdm->preview.commandText(),
             QStringLiteral("SELECT 1 AS X"));  // the query keeps what it held
}

void TestPoll::errorAtSecondOfThreeRows() {
    EngineFixture f("TTMesaj");
    f.start();
    addSentRows(f);
    // The first request gets the provider's usual answer and the second an HTTP 503.
    f.sim.sim.script(ProviderSim::kTTMesaj,
                     {SimAnswer::providerDefault(), SimAnswer::httpStatus(503)});
    PollDeliveryStatus(*f.fdm);
    QCOMPARE(f.panel.messages.size(), 1);
    QVERIFY(f.panel.messages.first().startsWith(u"Service Unavailable (503)"));
    // Row 1 is stored and row 2 keeps its empty value. Nothing is stored for row 3, and the poll
    // leaves one panel message.
    QCOMPARE(results(f), QStringLiteral("ILETILDI,,-,TAMAM,-,-,-"));
}

// Answers are written a batch at a time: every row answered is stored, and a
// stop (which also ends the call it meets) keeps what was answered before it.
void TestPoll::answersAreKeptAcrossBatchesAndAStop_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("stopAtRequest");  // 0: none
    QTest::addColumn<int>("stored");
    // Stopping at request N stores N - 1 answers: the stopped request's own answer never arrives,
    // as it is held back.
    QTest::newRow("several batches") << 130 << 0 << 130;
    QTest::newRow("stop in the first batch") << 130 << 3 << 2;
    QTest::newRow("stop in the third batch") << 130 << 121 << 120;
}

void TestPoll::answersAreKeptAcrossBatchesAndAStop() {
    QFETCH(int, rows);
    QFETCH(int, stopAtRequest);
    QFETCH(int, stored);
    EngineFixture f("TTMesaj");
    f.start();
    for (int i = 1; i <= rows; ++i)
        f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID) "
                                    "VALUES ('1', 'a', 1, %1, 'ID-%2')")
                         .arg(f.store.localNow())
                         .arg(i));
    if (stopAtRequest > 0) {
        // The stop comes while that request waits for its answer.
        std::vector<SimAnswer> answers(size_t(stopAtRequest - 1), SimAnswer::providerDefault());
        answers.push_back(SimAnswer::delayed(5000));
        f.sim.sim.script(ProviderSim::kTTMesaj, answers);
    }
    int requests = 0;
    f.sim.sim.onRequest([&](const SimRequest&) {
        // With stopAtRequest 0 the count, which starts at 1, never matches, so no stop is
        // requested.
        if (++requests == stopAtRequest) requestProcessStop();
    });
    PollDeliveryStatus(*f.fdm);
    // The stop request is cleared so that it does not reach later tests.
    clearProcessStopRequest();
    // The callback captures the local counter by reference, so it is removed before the counter
    // goes out of scope.
    f.sim.sim.onRequest(nullptr);
    QCOMPARE(f.panel.messages.size(), stopAtRequest > 0 ? 1 : 0);
    QCOMPARE(f.store.scalar("SELECT count(*) FROM SMS WHERE OPERATORSMSRESULT='ILETILDI'").toInt(),
             stored);
    // One request per row without a stop; with a stop, none is sent after the stopped one.
    QCOMPARE(int(f.sim.sim.requests().size()), stopAtRequest > 0 ? stopAtRequest : rows);
}

void TestPoll::dataportErrorIsStored() {
    EngineFixture f("DataPort");
    f.start();
    f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, OPERATORSMSID) VALUES "
                                "('1', 'a', 1, %1, 'ID-1'), ('2', 'b', 1, %1, 'ID-2')")
                     .arg(f.store.localNow()));
    // Wraps the given inner XML in a SOAP GetMessageStatusResponse envelope, as the Dataport
    // report answer.
    const auto answer = [](const char* inner) {
        return SimAnswer::raw(
            QStringLiteral(
                "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                "<GetMessageStatusResponse "
                "xmlns=\"http://ws.dataport.example/\"><GetMessageStatusResult>%1"
                "</GetMessageStatusResult></GetMessageStatusResponse></s:Body></s:Envelope>")
                .arg(QString::fromUtf8(inner))
                .toUtf8());
    };
    // Row 1 gets an error text and row 2 "0". Row 2 ends with an empty result, which, like row 2
    // of addSentRows, still counts as waiting.
    f.sim.sim.script(ProviderSim::kDataportReport,
                     {answer("<Error>Geçersiz oturum</Error>"), answer("<Error>0</Error>")});
    PollDeliveryStatus(*f.fdm);
    // An error text ends the questions for its row; "0" without entries leaves the row to ask
    // again.
    QCOMPARE(results(f), QStringLiteral("Geçersiz oturum,"));
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestPoll)
#include "tst_poll.moc"
