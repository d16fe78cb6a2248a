#include <QTest>

#include "EngineFixture.h"
#include "engine/Marking.h"

// The send cycle end to end: SQLite file, provider simulator, real gateways.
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
    void missingLogTableShowsMessagePerRow();
    void gatewayFailingAtThirdRow();
    void sendingSwitchedOffMidCycle();
    void sentPageIsWalkedWithoutSending();
    void unknownSelectorSendsAndMarksNothing();
    void emptyListLeavesTimerAlone();
    void jobsFeedTheSameCycle();
};

using Settings = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(SimAnswer)

void TestSendCycle::providerWritesAnswerColumns_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<Settings>("sms");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("operation");  // empty: a plain post
    QTest::addColumn<QVariant>("answer");    // a SimAnswer, or nothing for the default
    QTest::addColumn<QString>("providerId");
    QTest::addColumn<QString>("answerText");
    QTest::addColumn<QByteArray>("bodyHolds");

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
    const Settings none;
    const Settings newApi{{"FastSMS Yeni Versiyon Aktif", "1"}};
    // Rows start with OPERATORSMSID "eski" and SONUC "eski".
    QTest::newRow("1 Pelinta keeps the columns")
        << "1" << none << ProviderSim::kPelinta << "SmsInsert_1_N" << QVariant() << "eski"
        << "eski" << QByteArray("<Recepients><string>5550001</string></Recepients>");
    QTest::newRow("2 FastSMS") << "2" << none << ProviderSim::kFastSms << "SendSmsTR" << QVariant()
                               << "FS-1"
                               << "OK" << QByteArray("<MessageContent>Mesaj 1</MessageContent>");
    QTest::newRow("2 FastApi 0|") << "2" << newApi << ProviderSim::kFastApi << "SendSms"
                                  << QVariant() << "1"
                                  << "0|1" << QByteArray("<isOtn>true</isOtn>");
    QTest::newRow("2 FastApi 0;") << "2" << newApi << ProviderSim::kFastApi << "SendSms"
                                  << raw("SendSms", "0;123") << "123"
                                  << "0;123" << QByteArray();
    QTest::newRow("2 FastApi every 0| removed")
        << "2" << newApi << ProviderSim::kFastApi << "SendSms" << raw("SendSms", "0|10|7") << "17"
        << "0|10|7" << QByteArray();
    QTest::newRow("2 FastApi no marker")
        << "2" << newApi << ProviderSim::kFastApi << "SendSms" << raw("SendSms", "HATA 5") << ""
        << "HATA 5" << QByteArray();
    QTest::newRow("3 template") << "3" << none << ProviderSim::kBulkPost << "" << QVariant()
                                << "eski"
                                << "ID:1"
                                << QByteArray(
                                       "<smspack ka=\"otel\" pwd=\"gizli\" org=\"OTEL\" "
                                       "><mesaj><metin>Mesaj 1</metin><nums>5550001</nums>");
    QTest::newRow("3 form")
        << "3" << Settings{{"URL Post SMS Aktif", "1"}} << ProviderSim::kBulkPost << ""
        << QVariant() << "eski"
        << "ID:1"
        << QByteArray("apiNo=1&user=otel&pass=gizli&mesaj=Mesaj+1&numaralar=5550001&baslik=OTEL");
    QTest::newRow("DataPort") << "DataPort" << none << ProviderSim::kDataportMessage << "SendSMS"
                              << QVariant() << "DP-2"
                              << "eski" << QByteArray("<GSM><Value>5550001</Value></GSM>");
    QTest::newRow("DataPort without results keeps the columns")
        << "DataPort" << none << ProviderSim::kDataportMessage << "SendSMS" << QVariant() << "eski"
        << "eski" << QByteArray();
    QTest::newRow("ttmesaj in any case")
        << "ttmesaj" << none << ProviderSim::kTTMesaj << "sendSingleSMS" << QVariant() << "1"
        << "eski" << QByteArray("<sd>0</sd><ed>0</ed>");
}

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
    f.store.exec("UPDATE SMS SET OPERATORSMSID='eski', SONUC='eski'");
    if (answer.isValid()) f.sim.sim.script(path, {answer.value<SimAnswer>()});
    if (QByteArray(QTest::currentDataTag()).contains("without results"))
        f.sim.sim.script(
            path, {SimAnswer::providerDefault(),
                   SimAnswer::raw(
                       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                       "<SendSMSResponse xmlns=\"http://ws.dataport.example/\"><SendSMSResult>"
                       "<Results/><Error>0</Error></SendSMSResult></SendSMSResponse></s:Body></"
                       "s:Envelope>")});

    QCOMPARE(f.cycle(), 1);
    QVERIFY2(f.panel.messages.isEmpty(), qPrintable(f.panel.messages.join(u'\n')));
    const auto requests = f.sim.sim.requests(path);
    QVERIFY(!requests.empty());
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
    f.store.exec("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES ('a', 0), ('b', 0)");
    f.addPending(1);
    f.cycle();
    QVERIFY(f.sim.sim.requests(ProviderSim::kFastSms)
                .front()
                .body.contains("<MsgSpecialId>2</MsgSpecialId>"));
}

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
    QCOMPARE(QuoteSqlDate(today), u'\'' + today.toString("MM.dd.yyyy") + u'\'');
    QCOMPARE(f.store
                 .scalar("SELECT TARIH || '|' || [TABLE] || '|' || [USER] || '|' || ISLEM || '|' "
                         "|| KAYITNO || '|' || "
                         "DEGISIKLIK FROM LOG")
                 .toString(),
             today.toString("MM.dd.yyyy") + "|RES|SMS|SMSGONDER|1|GONDERILDI");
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
    f.set("Veritabani", "SMS Table Durum Update Table Name", "");
    f.set("Veritabani", "SMS Table tarih Field Name (text)", dateField);
    f.start();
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

void TestSendCycle::missingLogTableShowsMessagePerRow() {
    EngineFixture f;
    f.start();
    f.store.exec("DROP TABLE LOG");
    f.addPending(2);
    QCOMPARE(f.cycle(), 2);
    QCOMPARE(f.panel.messages.size(), 2);
    QVERIFY(f.panel.messages.first().contains(u"no such table: LOG"));
    QCOMPARE(f.pendingCount(), 0);
}

void TestSendCycle::gatewayFailingAtThirdRow() {
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(5);
    f.sim.sim.script(ProviderSim::kTTMesaj,
                     {SimAnswer::providerDefault(), SimAnswer::providerDefault(),
                      SimAnswer::fault(false, "Servis dolu")});
    QCOMPARE(f.cycle(), 2);
    QCOMPARE(f.panel.messages, QStringList{"Servis dolu"});
    QCOMPARE(f.pendingCount(), 3);
    QVERIFY(f.panel.statusTexts.last().endsWith(u" Toplam 2 Adet SMS Gönderildi..."));
    QVERIFY(f.engine->timer().isEnabled());  // sending still on
}

void TestSendCycle::sendingSwitchedOffMidCycle() {
    EngineFixture f;
    f.start();
    f.addPending(3);
    f.panel.betweenRows = [&] { f.engine->toggleSending(); };  // the operator's stop click
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.pendingCount(), 2);
    QVERIFY(!f.engine->timer().isEnabled());
    QCOMPARE(f.engine->caption(), QStringLiteral("Gönderimi Başlat"));
}

void TestSendCycle::sentPageIsWalkedWithoutSending() {
    EngineFixture f;
    f.start();
    f.store.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 1), ('2', 'b', 1)");
    f.fdm->setListPage(FDM::ListPage::Sent);
    QCOMPARE(f.cycle(), 0);
    QVERIFY(f.sim.sim.requests().empty());
    QVERIFY(f.panel.statusTexts.last().endsWith(u" Toplam 0 Adet SMS Gönderildi..."));
}

void TestSendCycle::unknownSelectorSendsAndMarksNothing() {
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
    QVERIFY(f.panel.statusTexts.last().endsWith(u" : Gönderilecek Kayıt Bulunumadı"));
    QVERIFY(!f.engine->timer().isEnabled());
}

void TestSendCycle::jobsFeedTheSameCycle() {
    EngineFixture f;
    f.start();
    f.store.exec(
        "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES "
        "('kopya', 'INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT TEL, MESAJ, 0 FROM KAYNAK WHERE "
        "ALINDI=0', "
        "'UPDATE KAYNAK SET ALINDI=1', 1),"
        "('pasif', 'INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (''x'', ''y'', 0)', '', 0)");
    f.store.exec("CREATE TABLE KAYNAK (TEL text, MESAJ text, ALINDI int)");
    f.store.exec("INSERT INTO KAYNAK VALUES ('5551', 'Doğum gününüz kutlu olsun', 0)");
    QCOMPARE(f.cycle(), 1);
    QCOMPARE(f.store.scalar("SELECT count(*) FROM SMS WHERE DURUM=1").toInt(), 1);
    QCOMPARE(f.cycle(), 0);  // the update statement took the source row off
    QCOMPARE(f.store.scalar("SELECT count(*) FROM SMS").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSendCycle)
#include "tst_sendcycle.moc"
