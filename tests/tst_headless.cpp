#include "StoreFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

class TestHeadless : public QObject {
    Q_OBJECT

private slots:
    void onceOnEmptyFolderSetsEverythingUp();
    void failingSchemaStepExitsNonZero();
    void badOptionIsRefused();
};

namespace {
struct Run {
    int status;
    QString out;
    QString err;
};

Run telvora(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TELVORA_BINARY), args);
    if (!p.waitForFinished(60000)) qFatal("telvora did not finish");
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
}  // namespace

void TestHeadless::onceOnEmptyFolderSetsEverythingUp() {
    StoreFixture f;
    const QStringList args{"--headless", "--once", "--settings", f.iniPath()};
    // Start-up completes; without provider credentials the dispatcher refuses to run.
    const Run first = telvora(args);
    QCOMPARE(first.status, 2);
    QVERIFY(first.err.contains(u"Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password"));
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

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
