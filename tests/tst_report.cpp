#include <QSignalSpy>
#include <QTest>

#include "ReportFixture.h"
#include "core/Errors.h"
#include "engine/DeliveryReport.h"
#include "engine/DeliveryResults.h"
#include "engine/ReportReader.h"
#include "settings/Settings.h"

Q_DECLARE_METATYPE(DeliveryOutcome)

// The delivery report over a seeded SQLite database.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void countsPerDay();
    void partsFollowTheShiftSetting_data();
    void partsFollowTheShiftSetting();
    void logRowsWithOrWithoutTheIndex_data();
    void logRowsWithOrWithoutTheIndex();
    void csvForTurkishSpreadsheets();
    void refusesAnEmptyRange();
    void stopCancelsTheServersQuery();
};

namespace {
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 4);

// The days' figures as "sent/delivered/not delivered/waiting/unknown/refused
// or held/requests/parts".
QStringList figures(const DeliveryReport& r) {
    QStringList out;
    for (const ReportDay& d : r.days + QList<ReportDay>{r.total})
        out << QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                   .arg(d.sent)
                   .arg(d.delivered)
                   .arg(d.notDelivered)
                   .arg(d.waiting)
                   .arg(d.unknown)
                   .arg(d.refusedOrHeld)
                   .arg(d.requests)
                   .arg(d.parts);
    return out;
}
}  // namespace

void TestReport::outcomes_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("outcome");  // -1: not in the table
    using enum DeliveryOutcome;
    QTest::newRow("empty waits") << "TTMesaj"
                                 << "  " << int(Waiting);
    QTest::newRow("TTMesaj delivered") << "TTMesaj"
                                       << "ILETILDI" << int(Delivered);
    QTest::newRow("any case, blanks") << "TTMesaj"
                                      << " iletildi " << int(Delivered);
    QTest::newRow("TTMesaj error at sending") << "TTMesaj"
                                              << "WP:Hatalı numara" << int(NotDelivered);
    QTest::newRow("older FastSMS") << "FastSMS (TurkcellFastSms101125C)"
                                   << "DELIVERED" << int(Delivered);
    QTest::newRow("FastApi code") << "FastSMS (FastApi)"
                                  << "2" << int(Delivered);
    QTest::newRow("Dataport expired") << "Dataport"
                                      << "EXPIRED" << int(NotDelivered);
    QTest::newRow("another service's text") << "Dataport"
                                            << "ILETILDI" << -1;
    QTest::newRow("unknown text") << "TTMesaj"
                                  << "KUYRUKTA" << -1;
    QTest::newRow("a service without results") << "Pelinta"
                                               << "DELIVERED" << -1;
}

void TestReport::outcomes() {
    QFETCH(QString, service);
    QFETCH(QString, result);
    QFETCH(int, outcome);
    const auto o = deliveryOutcome(service, result);
    QCOMPARE(o ? int(*o) : -1, outcome);
}

void TestReport::countsPerDay() {
    ReportFixture s;
    s.row(1, 1, "2026-03-02 10:00:00", "Merhaba", "ILETILDI", "03.02.2026");
    // Dated before midnight, marked after: its LOG row tells the day.
    s.row(2, 1, "2026-03-01 23:59:50", QString(161, u'a'), " iletilmedi", "03.02.2026");
    s.row(3, 1, "2026-03-03T09:00:00", "Şule", QString());  // marked in place, no LOG row
    s.row(4, 1, "2026-03-03 09:00:00", "Test", "WP:Numara hatalı", "03.03.2026");
    s.row(5, 1, "2026-03-03 09:00:00", "Test", "KUYRUKTA", "03.03.2026");
    s.row(6, 0, "2026-03-03 09:00:00", "Test", QString());
    s.ledger(6, "refused", "2026-03-04T09:00:00");
    s.row(7, 0, "2026-03-03 09:00:00", "Test", QString());
    s.ledger(7, "held");
    s.row(8, 0, "2026-03-03 09:00:00", "Test", QString());
    s.ledger(8, "unknown", "2026-03-03T09:00:00");
    s.row(9, 0, "2026-03-03 09:00:00", "Test", QString());
    s.row(10, 1, "2026-02-20 09:00:00", "Eski", "ILETILDI", "02.20.2026");
    s.row(11, 1, "2026-03-05 09:00:00", "Sonra", "ILETILDI", "03.05.2026");
    s.row(12, 0, "2026-03-03 09:00:00", "x", QString());
    s.ledger(12, "sent-not-marked", "2026-03-03T09:00:00");
    // Marked after three requests: the provider may have billed each.
    s.row(13, 1, "2026-03-02 11:00:00", "Tekrar", "ILETILDI", "03.02.2026");
    s.ledger(13, "sent", {}, 3);

    const DeliveryReport r = s.report(kFrom, kTo);
    QCOMPARE(r.service, QStringLiteral("TTMesaj"));
    QCOMPARE(figures(r), (QStringList{"0/0/0/0/0/0/0/0", "3/2/1/0/0/0/5/4", "4/0/1/3/1/1/5/4",
                                      "0/0/0/0/0/1/0/0", "7/2/2/3/1/2/10/8"}));
    QCOMPARE(r.unmapped, (QMap<QString, int>{{"KUYRUKTA", 1}}));
    const QString text = reportText(r);
    QVERIFY2(text.contains(u"02.03.2026           3         2           1"), qPrintable(text));
    QVERIFY2(text.contains(u"  \"KUYRUKTA\": 1 kayıt\n"), qPrintable(text));
}

void TestReport::partsFollowTheShiftSetting_data() {
    QTest::addColumn<QString>("shift");
    QTest::addColumn<int>("parts");
    QTest::newRow("UCS-2") << "0" << 2;
    QTest::newRow("Turkish single shift") << "1" << 1;
}

// 70 "ş" and 10 letters: 80 UCS-2 units, or 150 septets with the shift table.
void TestReport::partsFollowTheShiftSetting() {
    QFETCH(QString, shift);
    QFETCH(int, parts);
    ReportFixture s(shift);
    s.row(1, 1, "2026-03-02 10:00:00", QString(70, u'ş') + QString(10, u'a'), "ILETILDI");
    QCOMPARE(s.report(kFrom, kTo).total.parts, parts);
}

void TestReport::logRowsWithOrWithoutTheIndex_data() {
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("key");
    // On SQLite the rowid key merges with LOG in key order; another key joins it.
    QTest::newRow("rowid key, LOG with its indexes") << true << "ID";
    QTest::newRow("rowid key, LOG without them") << false << "ID";
    QTest::newRow("another key, LOG with its indexes") << true << "KAYITNO";
    QTest::newRow("another key, LOG without them") << false << "KAYITNO";
}

// A row's own SMSGONDER rows tell its day, the latest of them; the front
// office's other rows under the same number, and rows under the number
// written otherwise, do not. The same with a LOG that lacks the indexes (a
// front office's), read in one pass then.
void TestReport::logRowsWithOrWithoutTheIndex() {
    QFETCH(bool, indexed);
    QFETCH(QString, key);
    ReportFixture s;
    if (!indexed) {
        s.store.dropIndex("LOG", "IX_LOG_KAYITNO");
        if (!s.store.standin()) s.store.dropIndex("LOG", "IX_LOG_SENT");
    }
    s.fdm->settings().keyField = key;
    const auto report = [&](const QDate& from, const QDate& to) {
        s.store.exec("UPDATE SMS SET KAYITNO = ID");
        return figures(s.report(from, to));
    };
    s.row(1, 1, "2026-03-01 10:00:00", "Bir", "ILETILDI", "03.02.2026");
    s.logRow(1, "03.03.2026");
    s.logRow(1, "03.04.2026", "REZERVASYON");
    s.logRow("01", "03.04.2026");
    s.logRow("1.0", "03.04.2026");
    s.row(2, 1, "2026-03-01 10:00:00", "İki", "ILETILMEDI");
    s.logRow(2, "03.04.2026", "CHECKIN");
    s.logRow("2x", "03.04.2026");
    s.row(3, 1, "2026-03-04 10:00:00", "Üç", "ILETILDI", "03.04.2026");
    QCOMPARE(report(kFrom, kTo),
             (QStringList{"1/0/1/0/0/0/1/1", "0/0/0/0/0/0/0/0", "1/1/0/0/0/0/1/1",
                          "1/1/0/0/0/0/1/1", "3/2/1/0/0/0/3/3"}));
    // Sent again after the year's end: the later day, though its text sorts first.
    s.row(4, 1, "2025-12-31 23:59:00", "Dört", "ILETILDI", "12.31.2025");
    s.logRow(4, "01.01.2026");
    QCOMPARE(report(QDate(2025, 12, 31), QDate(2026, 1, 1)),
             (QStringList{"0/0/0/0/0/0/0/0", "1/1/0/0/0/0/1/1", "1/1/0/0/0/0/1/1"}));
}

void TestReport::csvForTurkishSpreadsheets() {
    ReportFixture s;
    s.row(1, 1, "2026-03-02 10:00:00", "Merhaba", "ILETILDI", "03.02.2026");
    const QByteArray csv = reportCsv(s.report(kFrom, kTo));
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    QCOMPARE(lines.size(), 7);  // captions, four days, total, and the end after the last CRLF
    QCOMPARE(QString::fromUtf8(lines[0]),
             QStringLiteral("Gün;Gönderilen;İletildi;İletilmedi;Sonuç Bekleniyor;Sonucu Belirsiz;"
                            "Reddedildi / Bekletiliyor;İstek;Parça\r"));
    QCOMPARE(lines[2], QByteArray("02.03.2026;1;1;0;0;0;0;1;1\r"));
    QCOMPARE(lines[5], QByteArray("Toplam;1;1;0;0;0;0;1;1\r"));
}

void TestReport::refusesAnEmptyRange() {
    ReportFixture s;
    try {
        buildDeliveryReport(*s.fdm, kTo, kFrom);
        QFAIL("no error");
    } catch (const std::exception& e) {
        QVERIFY2(errorText(e).contains(u"tarih aralığı"), qPrintable(errorText(e)));
    }
}

// A stop while the server runs the report's query: SQLCancel sends an
// attention, the server ends the query with DONE_ATTN, and the reader's
// thread ends without waiting for the query, nothing answered.
// SQLite's interrupt is covered by the window's test.
void TestReport::stopCancelsTheServersQuery() {
    ReportFixture s;
    StandinServer* server = s.store.standin();
    if (!server) QSKIP("the stand-in's own case (TELVORA_TEST_DATABASE=standin)");
    s.row(1, 1, "2026-03-02 10:00:00", "Merhaba", "ILETILDI", "03.02.2026");
    // Every read of SLOW first goes through 10^12 combinations.
    s.store.exec("CREATE TABLE N10 (N int)");
    for (int n = 0; n < 10; ++n)
        s.store.exec(QStringLiteral("INSERT INTO N10 (N) VALUES (%1)").arg(n));
    s.store.exec("CREATE TABLE N1000 (N int)");
    s.store.exec("INSERT INTO N1000 (N) SELECT A.N*100+B.N*10+C.N FROM N10 A, N10 B, N10 C");
    s.store.exec(
        "CREATE VIEW SLOW AS SELECT S.* FROM SMS S WHERE NOT EXISTS (SELECT 1 FROM N1000 A, "
        "N1000 B, N1000 C, N1000 D WHERE A.N+B.N+C.N+D.N < 0)");
    AppSettings settings = s.fdm->settings();
    settings.tableName = QStringLiteral("SLOW");
    ReportReader reader(s.store.iniPath());
    QSignalSpy answered(&reader, &ReportReader::answered);
    QSignalSpy failed(&reader, &ReportReader::failed);
    reader.read(settings, kFrom, kTo);
    // The ledger's read is done: the rows' query is the next request.
    const auto seen = [server](const QString& kind, const QString& text) {
        for (const QVariantMap& r : server->records())
            if (r.value("kind").toString() == kind && r.value("sql").toString().contains(text))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        seen("batch", "SELECT MSGKEY, STATE") || seen("rpc", "SELECT MSGKEY, STATE"), 60000);
    QVERIFY(reader.stop(std::chrono::seconds(60)));
    QVERIFY(!reader.reading());
    QTRY_VERIFY(seen("attention", QString()));
    QCoreApplication::processEvents();
    QCOMPARE(answered.size() + failed.size(), 0);
}

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
