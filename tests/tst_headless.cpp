#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "ProviderSim.h"
#include "StoreFixture.h"
#include "settings/Settings.h"

class TestHeadless : public QObject {
    Q_OBJECT

private slots:
    void onceOnEmptyFolderSetsEverythingUp();
    void failingSchemaStepExitsNonZero();
    void badOptionIsRefused();
    void onceSendsPendingRowsThroughTheSimulator();
    void sigtermStopsAndExitsZero();
};

namespace {
using Run = ProcessRun;

Run telvora(const QStringList& args, const QStringList& env = {}) {
    return runProcess(QStringLiteral(TELVORA_BINARY), args, env);
}
}  // namespace

void TestHeadless::onceOnEmptyFolderSetsEverythingUp() {
    StoreFixture f;
    const QStringList args{"--headless", "--once", "--settings", f.iniPath()};
    // Start-up completes; without provider credentials the dispatcher refuses to run.
    const Run first = telvora(args);
    QCOMPARE(first.status, 2);
    QVERIFY(
        first.err.contains(u"Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password"));
    QVERIFY(first.out.contains(u"Ayarlar okundu"));
    QVERIFY(first.out.contains(u"Şema: hazır (SQLite)"));
    QCOMPARE(fileMode(f.iniPath()), 0600);
    QCOMPARE(f.objects(), (QStringList{"DTSMSJOBS", "LOG", "QFO_RES_SMS", "QFO_SMS_RAPOR", "SMS"}));
    const QByteArray settings = readBytes(f.iniPath());
    QVERIFY(settings.contains("Tablolar Yaratıldı=1"));

    const Run second = telvora(args);
    QCOMPARE(second.status, 2);
    QCOMPARE(readBytes(f.iniPath()), settings);
}

void TestHeadless::failingSchemaStepExitsNonZero() {
    StoreFixture f;
    f.exec("CREATE TABLE DTSMSJOBS (JOBID INTEGER PRIMARY KEY)");
    const Run run = telvora({"--headless", "--once", "--settings", f.iniPath()});
    QVERIFY(run.status != 0);
    QVERIFY2(run.err.contains(u"no such table: SMS"), qPrintable(run.err));
}

void TestHeadless::badOptionIsRefused() {
    const Run run = telvora({"--bogus"});
    QCOMPARE(run.status, 2);
    QVERIFY(run.err.contains(u"unknown option: --bogus"));
}

namespace {
// Settings of a dispatcher that sends through the simulator as TTMesaj.
void writeDispatcherSettings(StoreFixture& f, const ProviderSim& sim,
                             const QString& interval = "30") {
    writeBytes(f.iniPath(), sim.servisAdresleriSection().toUtf8());
    WriteSetting(f.iniPath(), "SMS", "SMS Username", "otel");
    WriteSetting(f.iniPath(), "SMS", "SMS Password", "Gizli99");
    WriteSetting(f.iniPath(), "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
    WriteSetting(f.iniPath(), "Tarama", "Veritabanı Kontral Aralığı (Sn)", interval);
}
}  // namespace

void TestHeadless::onceSendsPendingRowsThroughTheSimulator() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim);
    const QStringList args{"--headless", "--once", "--settings", f.iniPath()};
    QCOMPARE(telvora(args).status, 0);  // sets the database up; nothing to send yet
    f.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Hoş geldiniz', 0), ('5552', 'İyi "
        "yolculuklar', 0)");
    const Run run = telvora(args);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(run.out.contains(u"Toplam 2 Adet SMS Gönderildi..."));
    QVERIFY(!run.out.contains(u"Gizli99") && !run.err.contains(u"Gizli99"));
    QCOMPARE(f.scalar("SELECT group_concat(DURUM || ':' || OPERATORSMSID || ':' || "
                      "OPERATORSMSRESULT) FROM SMS")
                 .toString(),
             QStringLiteral("1:1:ILETILDI,1:2:ILETILDI"));
    QCOMPARE(f.scalar("SELECT count(*) FROM LOG").toInt(), 2);
}

void TestHeadless::sigtermStopsAndExitsZero() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim, "1");
    QProcess p;
    p.start(QStringLiteral(TELVORA_BINARY), {"--headless", "--settings", f.iniPath()});
    QVERIFY(p.waitForStarted());
    QString out;
    while (!out.contains(u"Gönderim Aktif ...") && p.waitForReadyRead(10000))
        out += QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.contains(u"Gönderim Aktif ..."), qPrintable(out));
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
