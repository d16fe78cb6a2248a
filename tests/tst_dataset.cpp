/*
 * Tests for the Dataset behind the data module's message and jobs lists. Each test builds a fresh
 * StoreFixture, whose start() gives the data module. Rows are seeded with raw SQL through the
 * fixture, then opened, edited, appended and posted through the dataset. They are read back with
 * the fixture's scalar and list queries, so what gets checked is the table, not the dataset's
 * rows. Also covered: how the list page picks the where clause, integer reading, Turkish display
 * labels, refusal of bad identifiers from the INI file, and one dispatcher lock path per table.
 */
#include <QTest>

#include "StoreFixture.h"
#include "core/Errors.h"
#include "settings/Settings.h"
#include "store/DispatcherLock.h"

class TestDataset : public QObject {
    Q_OBJECT

private slots:
    void messageListFollowsPageAndSettings();
    void editPostAndAppendRoundTrip();
    void movingOnPostsTheEditedRow();
    void integerReading();
    void jobsListHasLabels();
    void badIdentifierIsRefused_data();
    void badIdentifierIsRefused();
    void oneLockHoweverTheTableIsSpelled();
};

// The default page selects DURUM=0, so 'a' and 'c' give two rows. The page is switched between a
// close and a reopen, and the command text is checked after each open; on Sent only 'b' remains.
void TestDataset::messageListFollowsPageAndSettings() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO SMS (TEL, DURUM) VALUES ('a', 0), ('b', 1), ('c', 0)");
    fdm->messages.open();
    QCOMPARE(fdm->messages.commandText(), QStringLiteral("select * from SMS where DURUM=0"));
    QCOMPARE(fdm->messages.recordCount(), 2);
    fdm->messages.close();
    fdm->setListPage(DataModule::ListPage::Sent);
    fdm->messages.open();
    QCOMPARE(fdm->messages.commandText(), QStringLiteral("select * from SMS where DURUM=1"));
    QCOMPARE(fdm->messages.asString("tel"), QStringLiteral("b"));
}

void TestDataset::editPostAndAppendRoundTrip() {
    StoreFixture f;
    auto fdm = f.start();
    // The literal goes through f.text, and the concat check below proves that the quotes and the
    // non-ASCII letters reach the table intact.
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', " + f.text("Merhaba 'dünya'") +
           ", 0)");
    Dataset& t = fdm->messages;
    t.open();
    t.edit();
    t.setValue("SONUC", "OK");
    t.setValue("DURUM", 1);
    t.post();
    // One scalar checks three columns at once: 'OK', 1 and the message joined give OK1Merhaba
    // 'dünya'.
    QCOMPARE(f.scalar("SELECT " + f.concat({"SONUC", "DURUM", "MESAJ"}) + " FROM SMS").toString(),
             QStringLiteral("OK1Merhaba 'dünya'"));

    t.append();
    t.setValue("TEL", "5552");
    t.setValue("DURUM", 0);
    t.post();
    QCOMPARE(t.recordCount(), 2);
    QCOMPARE(t.asInteger("ID"), 2);  // the key the database gave is known at once
    // GTARIH was never set here, yet it reads back filled after post.
    QVERIFY(!t.asString("GTARIH").isEmpty());
    QCOMPARE(f.scalar("SELECT count(*) FROM SMS WHERE TEL='5552' AND DURUM=0").toInt(), 1);

    // An append cancelled before post adds no row, so the count stays at two.
    t.append();
    t.cancel();
    QCOMPARE(t.recordCount(), 2);
}

void TestDataset::movingOnPostsTheEditedRow() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO SMS (TEL, DURUM) VALUES ('a', 0), ('b', 0)");
    Dataset& t = fdm->messages;
    t.open();
    int visited = 0;
    // There is no explicit post. The database check shows that moving on posted each edited row,
    // the last one included through the next() that reaches eof, giving A,B in ID order.
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t.setValue("SONUC", t.asString("TEL").toUpper());
        ++visited;
    }
    QCOMPARE(visited, 2);
    QCOMPARE(f.list("SELECT SONUC FROM SMS ORDER BY ID").join(u','), QStringLiteral("A,B"));
}

void TestDataset::integerReading() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO SMS (TEL, DURUM, SMSTUR) VALUES ('x', 0, NULL), ('y', 0, 'abc')");
    Dataset& t = fdm->messages;
    t.open();
    QCOMPARE(t.asInteger("SMSTUR"), 0);  // empty reads 0
    t.next();
    // 'abc' is not a number, so asInteger throws OperatorError instead of reading 0. An unknown
    // column name throws the same type.
    QVERIFY_THROWS_EXCEPTION(OperatorError, t.asInteger("SMSTUR"));
    QVERIFY_THROWS_EXCEPTION(OperatorError, t.asString("NO_SUCH_COLUMN"));
}

void TestDataset::jobsListHasLabels() {
    StoreFixture f;
    auto fdm = f.start();
    f.exec("INSERT INTO DTSMSJOBS (GOREVADI, AKTIF) VALUES (" + f.text("Doğum günü") + ", 1)");
    fdm->jobs.open();
    // GOREVADI and LASTEXECTIME have labels; AKTIF has none and shows its field name.
    QCOMPARE(fdm->jobs.displayLabel("GOREVADI"), QStringLiteral("Görev Adı"));
    QCOMPARE(fdm->jobs.displayLabel("LASTEXECTIME"), QStringLiteral("Son Çalıştırılma Zamanı"));
    QCOMPARE(fdm->jobs.displayLabel("AKTIF"), QStringLiteral("AKTIF"));
    fdm->jobs.edit();
    fdm->jobs.setValue("AKTIF", 0);
    fdm->jobs.post();
    QCOMPARE(f.scalar("SELECT AKTIF FROM DTSMSJOBS").toInt(), 0);
}

void TestDataset::badIdentifierIsRefused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    // Each row writes one value under Veritabani before start(). accepted says whether the name
    // may pass the identifier check.
    QTest::newRow("plain") << "SMS Table name"
                           << "SMS_2024" << true;
    QTest::newRow("bracketed and qualified") << "SMS Table name"
                                             << "dbo.[SMS]" << true;
    QTest::newRow("Turkish letters") << "SMS Table name"
                                     << "MESAJLAR_ĞÜŞ" << true;
    QTest::newRow("statement in table name") << "SMS Table name"
                                             << "SMS; DROP TABLE LOG" << false;
    QTest::newRow("quote in status field") << "SMS Table gönderildidurumu (int) Field Name"
                                           << "DURUM=0 OR '1'='1" << false;
}

void TestDataset::badIdentifierIsRefused() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    StoreFixture f;
    writeSetting(f.iniPath(), "Veritabani", key, value);
    auto fdm = f.start();
    try {
        fdm->messages.open();
        // Reaching this line means open() succeeded, which only an accepted name may do.
        QVERIFY(accepted);
    } catch (const OperatorError& e) {
        // A valid name may still be a table that does not exist; a bad one never reaches SQL.
        QCOMPARE(e.message().startsWith(QStringLiteral("Geçersiz")), !accepted);
        // A refused name is quoted in the message, so the exact value can be seen.
        if (!accepted) QVERIFY(e.message().contains(value));
    }
}

QTEST_GUILESS_MAIN(TestDataset)
// Two dispatchers whose settings spell the same table or file differently
// must meet at one lock.
void TestDataset::oneLockHoweverTheTableIsSpelled() {
    if (onStandin())
        QSKIP("lock files beside SQLite's; SQL Server's application lock: tst_sqlserverfaults");
    StoreFixture f;
    f.start();
    const QString link = f.dirPath() + QStringLiteral("/baglanti.db");
    QVERIFY(QFile::link(f.dbPath(), link));
    // Plain SMS gives the reference path. Case, brackets and schema prefixes, and the path through
    // the symbolic link, must all give the same path, while SMS2 must not.
    const QString expected = dispatcherLockPath(f.dbPath(), QStringLiteral("SMS"));
    for (const char* table : {"sms", "[SMS]", "main.[Sms]", "dbo.SMS"})
        QCOMPARE(dispatcherLockPath(f.dbPath(), QString::fromUtf8(table)), expected);
    QCOMPARE(dispatcherLockPath(link, QStringLiteral("SMS")), expected);
    QVERIFY(dispatcherLockPath(f.dbPath(), QStringLiteral("SMS2")) != expected);
}

#include "tst_dataset.moc"
