#include <sys/resource.h>
#include <sys/stat.h>

#include <QDate>
#include <QSqlQuery>
#include <QTest>
#include <csignal>

#include "StoreFixture.h"
#include "core/Errors.h"
#include "settings/Settings.h"
#include "store/SchemaSetup.h"
#include "store/SqlDialect.h"

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void firstStartCreatesEverything();
    void repeatedStartsChangeNothing();
    void existingJobsTableDoesNotBlockMessageTable();
    void columnStepsFollowTheMessageTable();
    void foreignMessageTableGetsMissingColumns();
    void existingViewIsNeverReplaced();
    void viewsReadFrontOfficeTables();
    void unreachableDatabaseRetriesWithCorrectedString();
    void unreachableDatabaseIsTriedOncePerSetup();
    void odbcConnectionGetsTheStatementsOfItsServer();
    void newDatabaseFileHasTheSettingsFilePermissions_data();
    void newDatabaseFileHasTheSettingsFilePermissions();
    void lostConnectionIsOpenedAnew();
    void indexesAreMadeWhenMissing();
    void listCountAndPollUseTheIndexes_data();
    void listCountAndPollUseTheIndexes();
    void logIndexIsMadeOrTold_data();
    void logIndexIsMadeOrTold();

private:
    QString flag(const StoreFixture& f) {
        return readSetting(f.iniPath(), QStringLiteral("Guncelleme"),
                           QStringLiteral("Tablolar Yaratıldı"), QStringLiteral("?"));
    }
};

void TestSchema::firstStartCreatesEverything() {
    StoreFixture f;
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    f.start();
    // SQL Server's LOG is the front office's, and its filtered indexes take no OR:
    // only SQLite gets the report's indexes beyond IX_LOG_KAYITNO.
    QStringList objects{"DTSMSJOBS",   "IX_DELIVERY_REPORT", "IX_LOG_KAYITNO",
                        "IX_LOG_SENT", "IX_SMS_DURUM",       "IX_SMS_DURUM_GTARIH",
                        "LOG",         "QFO_RES_SMS",        "QFO_SMS_RAPOR",
                        "SMS",         "TELVORA_DELIVERY"};
    if (f.standin())
        objects.removeIf(
            [](const QString& o) { return o.endsWith("_SENT") || o.endsWith("_REPORT"); });
    QCOMPARE(f.objects(), objects);
    QCOMPARE(f.columns("SMS"),
             (QStringList{"ID", "TEL", "MESAJ", "DURUM", "TABLENAME", "KAYITNO", "GTARIH", "SMSTUR",
                          "KULLANICI", "SONUC", "OPERATORSMSID", "OPERATORSMSRESULT"}));
    QCOMPARE(f.columns("LOG"),
             (QStringList{"TARIH", "SAAT", "TABLE", "USER", "ISLEM", "KAYITNO", "DEGISIKLIK"}));
    QCOMPARE(flag(f), QStringLiteral("1"));
    // The settings file ends "Veritabani" with the connection string read at connect time.
    // (The stand-in's string was there before the start, and stays where it was.)
    const QString connection =
        f.standin() ? QStringLiteral("ConnectionStr=%1\n").arg(f.standin()->connectionString())
                    : QStringLiteral(
                          "SMS Table Durum Update Table Name=SMS\n"
                          "ConnectionStr=Provider=SQLite;Data Source=Telvora.db;\n[SMS]");
    QVERIFY(QString::fromUtf8(readBytes(f.iniPath())).contains(connection));
    // GTARIH defaults to local now.
    f.exec("INSERT INTO SMS (TEL) VALUES ('1')");
    QCOMPARE(f.list("SELECT GTARIH FROM SMS").value(0).left(10),
             QDate::currentDate().toString(Qt::ISODate));
    QVERIFY(panel.errors.isEmpty() && panel.messages.isEmpty());
}

void TestSchema::repeatedStartsChangeNothing() {
    StoreFixture f;
    f.start();
    const QString schema = f.schemaText();
    const QByteArray settings = readBytes(f.iniPath());
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    f.start();
    f.start();
    QVERIFY(panel.messages.isEmpty());
    QCOMPARE(f.schemaText(), schema);
    QCOMPARE(readBytes(f.iniPath()), settings);
}

// Each table is looked for on its own: a jobs table made elsewhere does not
// keep the message table from being made.
void TestSchema::existingJobsTableDoesNotBlockMessageTable() {
    StoreFixture f;
    f.exec("CREATE TABLE DTSMSJOBS (JOBID int PRIMARY KEY)");
    QString error;
    f.start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(f.objects().contains(QStringLiteral("SMS")));
    QCOMPARE(f.columns("DTSMSJOBS"), QStringList{"JOBID"});
    QCOMPARE(flag(f), QStringLiteral("1"));
}

// The answer columns go to the table the cycle writes to; a column step that
// fails is said, and the steps after it still run.
void TestSchema::columnStepsFollowTheMessageTable() {
    StoreFixture f;
    writeSetting(f.iniPath(), "Veritabani", "SMS Table name", "MESAJLAR");
    f.createMessageTable("MESAJLAR", "TEL text, MESAJ text, DURUM int, GTARIH datetime");
    f.start();
    QCOMPARE(f.columns("MESAJLAR"), (QStringList{"ID", "TEL", "MESAJ", "DURUM", "GTARIH", "SONUC",
                                                 "SMSTUR", "OPERATORSMSID", "OPERATORSMSRESULT"}));
    QVERIFY(f.objects().contains("IX_MESAJLAR_DURUM"));

    // A message table not there yet is said; the start goes on.
    StoreFixture missing;
    writeSetting(missing.iniPath(), "Veritabani", "SMS Table name", "YOK");
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    QString error;
    missing.start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(panel.messages, QStringList{"Şema: mesaj tablosu YOK yok; yanıt sütunları eklenmedi"});
    QVERIFY(missing.objects().contains("TELVORA_DELIVERY"));
}

void TestSchema::foreignMessageTableGetsMissingColumns() {
    StoreFixture f;
    writeSetting(f.iniPath(), "Guncelleme", "Tablolar Yaratıldı", "1");
    f.createMessageTable("SMS", "TEL text, MESAJ text, GTARIH datetime");
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    f.start();
    // The flag keeps the jobs table from being made; the start says so, once.
    QCOMPARE(panel.messages, QStringList{"Şema: DTSMSJOBS tablosu yok; ayar dosyasında "
                                         "[Guncelleme] Tablolar Yaratıldı=0 yapılırsa sonraki "
                                         "açılışta oluşturulur"});
    QCOMPARE(f.columns("SMS"), (QStringList{"ID", "TEL", "MESAJ", "GTARIH", "SONUC", "SMSTUR",
                                            "DURUM", "OPERATORSMSID", "OPERATORSMSRESULT"}));
    QCOMPARE(f.columnType("SMS", "DURUM"), QStringLiteral("bit"));
    QVERIFY(!f.objects().contains(QStringLiteral("DTSMSJOBS")));
}

void TestSchema::existingViewIsNeverReplaced() {
    StoreFixture f;
    f.exec("CREATE VIEW QFO_RES_SMS AS SELECT 1 AS X");
    f.start();
    QCOMPARE(f.columns("QFO_RES_SMS"), QStringList{"X"});
    if (!f.standin())
        QCOMPARE(f.scalar("SELECT sql FROM sqlite_master WHERE name='QFO_RES_SMS'").toString(),
                 QStringLiteral("CREATE VIEW QFO_RES_SMS AS SELECT 1 AS X"));
}

void TestSchema::viewsReadFrontOfficeTables() {
    StoreFixture f;
    f.exec(
        "CREATE TABLE MISAFIR (MID int, ADI nvarchar(50), SOYAD nvarchar(50), TEL2 nvarchar(20))");
    f.exec(
        "CREATE TABLE RES (KNO int, MID1 int, MADI1 nvarchar(50), DURUM nvarchar(1), GUCUSK "
        "nvarchar(10), GUCUSSAAT datetime, GUCUSTARIH datetime, SMSGONDERILDI int)");
    f.start();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    f.exec(QStringLiteral("INSERT INTO MISAFIR VALUES (7, %1, %2, '  05321112233  ')")
               .arg(f.text("Ayşe"), f.text("Yılmaz")));
    f.exec(QStringLiteral(
               "INSERT INTO RES VALUES (70, 7, 'Ali', 'R', 'TK123', NULL, '%1 00:00:00', NULL)")
               .arg(today));
    f.exec(QStringLiteral(
               "INSERT INTO RES VALUES (71, 7, 'Ali', 'C', 'TK124', NULL, '%1 00:00:00', NULL)")
               .arg(today));
    QCOMPARE(f.scalar("SELECT count(*) FROM QFO_RES_SMS").toInt(), 1);
    QCOMPARE(f.scalar("SELECT " + f.concat({"TEL", "'|'", "MESAJ", "'|'", "SMSGONDERILDI"}) +
                      " FROM QFO_RES_SMS")
                 .toString(),
             QStringLiteral("5321112233|Syn. Yılmaz Ucus Kodu: TK123 Saati: 00:00. Bu bir "
                            "hatırlatma mesajidir.|0"));

    f.exec(
        "INSERT INTO SMS (TEL, KAYITNO, SMSTUR, GTARIH, OPERATORSMSID, OPERATORSMSRESULT) VALUES "
        "('1', 7, 'DOGUMGUNU', '2026-03-01 10:20:30', 'a', NULL),"
        "('2', 7, 'EVLILIK YD', '2026-03-02 10:20:30', 'b', 'X'),"
        "('3', 70, 'COUT', '2026-03-03 10:20:30', 'c', NULL),"
        "('4', 70, 'DIGER', '2026-03-03 10:20:30', 'd', NULL)");
    const QString day = f.sql("GTARIH", "CONVERT(varchar(19), GTARIH, 120)");
    QCOMPARE(f.list("SELECT " +
                    f.concat({"SMSTUR", "','", "ADI", "','", "KNO", "','", day, "','", "SMSID",
                              "','", "SMSDURUM"}) +
                    " FROM QFO_SMS_RAPOR ORDER BY SMSID")
                 .join(u';'),
             QStringLiteral("DOGUM,Ayşe,7,2026-03-01 00:00:00,a,GONDERILDI;"
                            "EVLILIK,Ayşe,7,2026-03-02 00:00:00,b,HATA:X;"
                            "COUT,Ali,70,2026-03-03 00:00:00,c,GONDERILDI"));
}

void TestSchema::unreachableDatabaseRetriesWithCorrectedString() {
    if (onStandin()) QSKIP("SQLite paths; a server down at the start: tst_sqlserverfaults");
    StoreFixture f;
    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr",
                 "Provider=SQLite;Data Source=missing-folder/x.db");
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    QString error;
    auto fdm = f.start(&error);
    QVERIFY2(error.contains(QStringLiteral("open database")), qPrintable(error));
    // The tables were not made: the next start tries again.
    QCOMPARE(flag(f), QStringLiteral("0"));
    QVERIFY(panel.progressLines.contains(
        "Şema: DTSMSJOBS ve SMS tabloları oluşturulamadı; sonraki açılışta yeniden denenecek"));
    QVERIFY(panel.messages.isEmpty());

    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr",
                 "Provider=SQLite;Data Source=Telvora.db");
    f.exec("CREATE TABLE SMS (ID INTEGER PRIMARY KEY, DURUM int)");
    fdm->messages.open();  // next attempt reads the corrected string
    QCOMPARE(fdm->messages.recordCount(), 0);
    QCOMPARE(fdm->settings().connectionString,
             QStringLiteral("Provider=SQLite;Data Source=Telvora.db"));

    f.exec("DROP TABLE SMS");
    f.start();
    QCOMPARE(flag(f), QStringLiteral("1"));
    QVERIFY(f.objects().contains("DTSMSJOBS") && f.objects().contains("SMS"));
}

void TestSchema::unreachableDatabaseIsTriedOncePerSetup() {
    StoreFixture f;
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    int attempts = 0;
    Database db(
        [&] {
            ++attempts;
            return QStringLiteral("Provider=SQLite;Data Source=missing-folder/x.db");
        },
        f.iniPath());
    try {
        runSchemaSetup(db, f.iniPath(), QStringLiteral("0"), QStringLiteral("SMS"));
        QFAIL("set-up reached a database that cannot be opened");
    } catch (const OperatorError& e) {
        QVERIFY2(e.message().contains(u"open database"), qPrintable(e.message()));
    }
    // Each attempt costs a login time-out on a dead server.
    QCOMPARE(attempts, 1);
    QVERIFY_THROWS_EXCEPTION(OperatorError, db.ensureOpen());  // later uses try again
    QCOMPARE(attempts, 2);
}

// An ODBC connection that is not SQL Server (the SQLite ODBC driver stands in):
// its dialect comes from the opened connection, so every step sends SQLite's
// statements, also where the table flag is already 1.
void TestSchema::odbcConnectionGetsTheStatementsOfItsServer() {
    if (onStandin()) QSKIP("the SQLite ODBC driver's database");
    StoreFixture f;
    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr",
                 QStringLiteral("Driver={SQLite3};Database=%1").arg(f.dbPath()));
    writeSetting(f.iniPath(), "Guncelleme", "Tablolar Yaratıldı", "1");
    f.exec("CREATE TABLE SMS (ID INTEGER PRIMARY KEY, TEL text, GTARIH datetime)");
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    QString error;
    auto fdm = f.start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(panel.progressLines.contains(QStringLiteral("Şema: hazır (SQLite)")));
    QCOMPARE(f.objects(), (QStringList{"IX_DELIVERY_REPORT", "IX_LOG_KAYITNO", "IX_LOG_SENT",
                                       "IX_SMS_DURUM", "IX_SMS_DURUM_GTARIH", "LOG", "QFO_RES_SMS",
                                       "QFO_SMS_RAPOR", "SMS", "TELVORA_DELIVERY"}));
    for (SchemaView view : {SchemaView::ResSms, SchemaView::SmsRapor})
        QCOMPARE(f.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='%1'")
                              .arg(viewName(view)))
                     .toString(),
                 SqlDialect::sqlite().createView(view).sql);
    QVERIFY(f.columns("SMS").contains(QStringLiteral("OPERATORSMSRESULT")));
}

void TestSchema::newDatabaseFileHasTheSettingsFilePermissions_data() {
    QTest::addColumn<int>("settingsMode");  // 0: the file start-up creates
    QTest::addColumn<int>("expected");
    QTest::newRow("new settings file") << 0 << 0600;
    QTest::newRow("settings file shared with a group") << 0640 << 0640;
}

void TestSchema::newDatabaseFileHasTheSettingsFilePermissions() {
    QFETCH(int, settingsMode);
    QFETCH(int, expected);
    if (onStandin()) QSKIP("a new SQLite file's permissions");
    StoreFixture f;
    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr", "Provider=SQLite;Data Source=Yeni.db");
    if (settingsMode)
        QVERIFY(::chmod(QFile::encodeName(f.iniPath()).constData(), settingsMode) == 0);
    f.start();
    const QString db = f.dirPath() + QStringLiteral("/Yeni.db");
    QVERIFY(QFile::exists(db));
    QCOMPARE(fileMode(db), expected);
}

// A statement that fails because the connection is lost (here SQLite's disk
// I/O error, made by a file size limit) closes it; the next statement connects
// anew with the connection string read again.
void TestSchema::lostConnectionIsOpenedAnew() {
    if (onStandin()) QSKIP("SQLite's disk I/O error; a server's lost session: tst_sqlserverfaults");
    StoreFixture f;
    auto fdm = f.start();
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
    QString error;
    try {
        fdm->db.execute("INSERT INTO SMS (TEL) VALUES ('1')");
    } catch (const OperatorError& e) {
        error = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY2(error.contains(u"disk I/O error"), qPrintable(error));
    QVERIFY(!fdm->db.isOpen());

    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr",
                 "Provider=SQLite;Data Source=Ikinci.db");
    fdm->db.execute("CREATE TABLE IKINCI (X int)");
    QVERIFY(QFile::exists(f.dirPath() + QStringLiteral("/Ikinci.db")));
    QCOMPARE(fdm->settings().connectionString,
             QStringLiteral("Provider=SQLite;Data Source=Ikinci.db"));
}

// A database made before the indexes, or a table made elsewhere, gets them at
// the next start; a table without the date column gets the status index only.
void TestSchema::indexesAreMadeWhenMissing() {
    StoreFixture f;
    f.start();
    f.dropIndex("SMS", "IX_SMS_DURUM");
    f.dropIndex("SMS", "IX_SMS_DURUM_GTARIH");
    f.start();
    QVERIFY(f.objects().contains("IX_SMS_DURUM") && f.objects().contains("IX_SMS_DURUM_GTARIH"));

    StoreFixture foreign;
    writeSetting(foreign.iniPath(), "Guncelleme", "Tablolar Yaratıldı", "1");
    foreign.createMessageTable("SMS", "TEL text, MESAJ text");
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    QString error;
    foreign.start(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(foreign.objects().contains("IX_SMS_DURUM"));
    QVERIFY(!foreign.objects().contains("IX_SMS_DURUM_GTARIH"));
    QVERIFY(panel.progressLines.contains(
        QStringLiteral("Şema: hazır (%1)").arg(foreign.dialect().name())));
}

// What SQLite plans for the statements a tick runs on a table with history.
void TestSchema::listCountAndPollUseTheIndexes_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("index");
    const SqlDialect& d = SqlDialect::sqlite();
    QTest::newRow("pending list") << "select * from SMS where DURUM=0"
                                  << "IX_SMS_DURUM";
    QTest::newRow("pending count") << "SELECT COUNT(*) FROM SMS WHERE DURUM=0"
                                   << "IX_SMS_DURUM";
    QTest::newRow("poll") << d.pollStatement("SMS", "DURUM", "GTARIH") << "IX_SMS_DURUM_GTARIH";
    // Only a table without a date column is polled without a day limit; its
    // poll index cannot exist, so the status index serves.
    QTest::newRow("poll without a date field")
        << d.pollStatement("SMS", "DURUM", "") << "IX_SMS_DURUM";
}

void TestSchema::listCountAndPollUseTheIndexes() {
    QFETCH(QString, statement);
    QFETCH(QString, index);
    if (onStandin()) QSKIP("SQLite's query plans");
    StoreFixture f;
    f.start();
    f.exec(
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n < 2000) "
        "INSERT INTO SMS (TEL, DURUM, GTARIH, OPERATORSMSID, OPERATORSMSRESULT) "
        "SELECT n, 1, '2020-01-01 10:00:00', 'ID-' || n, 'ILETILDI' FROM c");
    QSqlQuery plan(QSqlDatabase::database(f.connectionName()));
    QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement));
    QStringList steps;
    while (plan.next()) steps << plan.value(3).toString();
    QVERIFY2(steps.join(u'\n').contains(QStringLiteral("INDEX %1 (").arg(index)),
             qPrintable(steps.join(u'\n')));
}

// The report finds a sent row's LOG row by KAYITNO. The embedded LOG gets
// its index back at every start; a front-office LOG (SQL Server) is not
// changed, and a start without a usable index says so once, with the
// statement to run.
void TestSchema::logIndexIsMadeOrTold_data() {
    QTest::addColumn<QString>("frontOffice");  // what the LOG has instead of the index
    QTest::addColumn<QString>("updateTable");
    QTest::addColumn<bool>("told");  // on SQL Server
    QTest::newRow("no index") << ""
                              << "SMS" << true;
    QTest::newRow("one of its own name") << "CREATE INDEX IX_FO_LOG ON LOG (KAYITNO)"
                                         << "SMS" << false;
    QTest::newRow("KAYITNO second") << "CREATE INDEX IX_FO_LOG ON LOG (ISLEM, KAYITNO)"
                                    << "SMS" << true;
    QTest::newRow("marked in place, LOG not read") << ""
                                                   << "" << false;
}

void TestSchema::logIndexIsMadeOrTold() {
    QFETCH(QString, frontOffice);
    QFETCH(QString, updateTable);
    QFETCH(bool, told);
    StoreFixture f;
    f.start();
    f.dropIndex("LOG", "IX_LOG_KAYITNO");
    if (!f.standin()) f.dropIndex("LOG", "IX_LOG_SENT");
    if (!frontOffice.isEmpty()) f.exec(frontOffice);
    writeSetting(f.iniPath(), "Veritabani", "SMS Table Durum Update Table Name", updateTable);
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    f.start();
    f.start();
    if (!f.standin()) {
        QVERIFY(f.objects().contains("IX_LOG_KAYITNO"));
        QVERIFY(f.objects().contains("IX_LOG_SENT"));
        QVERIFY2(panel.messages.isEmpty(), qPrintable(panel.messages.join(u'\n')));
        return;
    }
    QVERIFY(!f.objects().contains("IX_LOG_KAYITNO"));
    // Once a start.
    QCOMPARE(panel.messages.filter(SqlDialect::logIndexStatement()).size(), told ? 2 : 0);
    QCOMPARE(panel.messages.size(), told ? 2 : 0);
    if (!told) return;
    QVERIFY2(panel.messages.first().startsWith(u"Şema: LOG tablosunda KAYITNO"),
             qPrintable(panel.messages.first()));
    // The statement it gives is one the server takes, and it quiets the start.
    f.exec(SqlDialect::logIndexStatement());
    panel.messages.clear();
    f.start();
    QVERIFY2(panel.messages.isEmpty(), qPrintable(panel.messages.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
