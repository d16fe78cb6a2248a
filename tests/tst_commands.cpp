/*
 * Runs the built program as a child process against a provider simulator and a scratch store, then
 * checks its exit status, its output text, and that a command leaves the settings file and the
 * tables as they were. Each data-driven slot declares the shared columns through addColumns and
 * reads its row back into a Row with fetchRow. A Setup built from that Row writes a settings file
 * that points the providers at the simulator, starts the store, writes the row's own settings, and
 * applies one Tweak. Setup::run adds --settings with the fixture's file and aborts the test binary
 * if the password shows in either output stream.
 */
#include <QRegularExpression>
#include <QTest>

#include "ProviderSim.h"
#include "SoapAnswers.h"
#include "StoreFixture.h"
#include "settings/Settings.h"

// --check, --credit and --send-test, run as the program, against the simulator.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void credit_data();
    void credit();
    void sendTest_data();
    void sendTest();
    void sendTestRefusedLeavesNothingBehind();
    void release_data();
    void release();
    void report();
    void commandLine_data();
    void commandLine();
};

namespace {
// Setup::run scans stdout and stderr of every run for this text and calls qFatal if it appears.
const QString kPassword = QStringLiteral("Gizli99");
// The refusal that RefuseCredentials makes the simulator return; credit, check and
// sendTestRefusedLeavesNothingBehind expect the program to repeat it.
const QString kRefusal = QStringLiteral("Kullanıcı adı veya şifre hatalı");

// Rows keep these in the int column "tweak", hence the int(...) casts; apply tests each value with
// its own if, so None changes nothing.
enum Tweak { None, RefuseCredentials, HoldWriteLock, NoSettingsFile, NotANumber, LedgerRows };

// The current row of a table made by addColumns().
struct Row {
    QString selector;
    QStringList settings;
    // A Tweak value held as an int, as the data column stores it.
    int tweak;
    // The exit status the process must return.
    int status;
    // Texts the output must contain; on a successful --credit, the first entry is the whole of
    // stdout.
    QStringList expected;
};

// A settings file with the simulator as every provider, the schema set up,
// then the row's settings and tweak applied.
struct Setup {
    StoreFixture f;
    ProviderSim sim;

    // `settings`: "Section/Key=Value" entries written after the account.
    explicit Setup(const Row& row) {
        const QString& selector = row.selector;
        // writeBytes replaces the file with the simulator's address section alone; the
        // writeSetting calls after it add the account to that fresh file.
        writeBytes(f.iniPath(), sim.servisAdresleriSection().toUtf8());
        writeSetting(f.iniPath(), "SMS", "SMS Username", "otel");
        writeSetting(f.iniPath(), "SMS", "SMS Password", kPassword);
        // The selector is written as given: a name such as "TTMesaj" or "DataPort", or a digit
        // such as "1" or "9".
        writeSetting(f.iniPath(), "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", selector);
        writeSetting(f.iniPath(), "SMS", "SMS Firma 2 URL Adres", url(ProviderSim::kFastSms));
        writeSetting(f.iniPath(), "SMS", "SMS Post URL", url(ProviderSim::kBulkPost));
        // Row settings are written only after start, so an entry like "SMS/SMS Password="
        // overrides the account written above.
        f.start();
        // "Veritabani/ConnectionStr=Provider=SQLite;Data Source=yeni.db;" gives section
        // "Veritabani", key "ConnectionStr" (up to the first '='), and value "Provider=SQLite;Data
        // Source=yeni.db;" (everything after it); a '/' inside the value, as in a URL, does not
        // split the key.
        for (const QString& s : row.settings)
            writeSetting(f.iniPath(), s.section(u'/', 0, 0), s.section(u'/', 1).section(u'=', 0, 0),
                         s.section(u'=', 1));
        // The tweak comes last, so it acts on the finished file and the started store:
        // NoSettingsFile deletes the file just written.
        apply(row.tweak);
    }

    // Joins the simulator's base URL with a path constant such as kFastSms.
    QString url(const QByteArray& path) const { return sim.baseUrl() + QString::fromLatin1(path); }

    void apply(int tweak) {
        // Both the TTMesaj and the Pelinta path answer every request with the refusal fault.
        if (tweak == RefuseCredentials)
            for (const QByteArray& path : {ProviderSim::kTTMesaj, ProviderSim::kPelinta})
                sim.always(path, SimAnswer::fault(false, kRefusal));
        // The fixture's own connection holds an exclusive transaction while the program runs;
        // check rolls it back afterwards.
        if (tweak == HoldWriteLock) f.exec("BEGIN EXCLUSIVE");
        if (tweak == NoSettingsFile) QFile::remove(f.iniPath());
        // Two ledger entries for the SMS table: key 7 held after three unknown outcomes, and key 8
        // refused with a next try set. check and release both read them.
        if (tweak == LedgerRows)
            f.exec(
                "INSERT INTO TELVORA_DELIVERY (MSGTABLE, MSGKEY, MSGHASH, STATE, ATTEMPTS, "
                "REFUSALS, UNKNOWNS, LASTERROR, NEXTTRY) VALUES ('sms', '7', 'h', 'held', 3, 0, "
                "3, 'Yanıt alınamadı', NULL), ('sms', '8', 'h', 'refused', 1, 1, 0, 'Kara "
                "liste', '2030-01-02T03:04:00')");
        // The credit call gets a well-formed SOAP answer whose result is text, so the program must
        // reject it as not being a number.
        if (tweak == NotANumber)
            sim.always(
                ProviderSim::kTTMesaj,
                SimAnswer::raw(soapEnvelope(false, "getSMSCreditResponse", "http://tempuri.org/",
                                            "<getSMSCreditResult>Yetki yok</getSMSCreditResult>")));
    }

    ProcessRun run(const QStringList& args) {
        // --settings is appended after the caller's arguments, so every command reads the
        // fixture's file.
        const ProcessRun r = runProcess(QStringLiteral(TELVORA_BINARY),
                                        args + QStringList{"--settings", f.iniPath()});
        // qFatal stops the whole test binary rather than failing one row.
        if (r.out.contains(kPassword) || r.err.contains(kPassword))
            qFatal("the password was printed");
        return r;
    }
};

// Shared by check_data, credit_data and sendTest_data; the names must match the QFETCH calls in
// fetchRow.
void addColumns() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("tweak");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");
}

// QFETCH reads the current data row, so this works only when called from a slot that has a _data
// function.
Row fetchRow() {
    QFETCH(QString, selector);
    QFETCH(QStringList, settings);
    QFETCH(int, tweak);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    return {selector, settings, tweak, status, expected};
}

void verifyContainsAll(const QString& text, const QStringList& expected) {
    // A failed QVERIFY2 returns from this helper only; the message names the missing text and
    // shows the whole output.
    for (const QString& e : expected) QVERIFY2(text.contains(e), qPrintable(e + " in:\n" + text));
}
}  // namespace

void TestCommands::check_data() {
    addColumns();
    const QStringList none;
    QTest::newRow("everything in order")
        << "TTMesaj" << none << int(None) << 0
        << QStringList{"✔ settings: ",
                       "✔ provider account: user otel, password set\n",
                       "✔ database: SQLite ",
                       "✔ database write: takes the marking write (rolled back)\n",
                       "✔ message table: SMS (ID, DURUM, TEL, MESAJ, GTARIH)\n",
                       "✔ delivery ledger: no row waits\n",
                       "✔ marking: SMS (ID, DURUM); LOG\n",
                       "✔ provider: TTMesaj (SMS Firma=TTMesaj)\n",
                       "✔ credit: 1000 (getSMSCredit)\n"};
    // Status stays 0 even though rows wait. The stored next try '2030-01-02T03:04:00' has to
    // appear as "02.01.2030 03:04".
    QTest::newRow("rows waiting in the delivery ledger")
        << "TTMesaj" << none << int(LedgerRows) << 0
        << QStringList{
               "✔ delivery ledger: 2 row(s) wait; held rows go again with --release KEY\n",
               "    7: bekletiliyor (operatör), 3 attempt(s), last error: Yanıt alınamadı\n",
               "    8: reddedildi, bekliyor, 1 attempt(s), next try 02.01.2030 03:04, last "
               "error: Kara liste\n"};
    QTest::newRow("Pelinta's credit")
        << "1" << none << int(None) << 0 << QStringList{"✔ credit: 1000 (CreditBalance)\n"};
    QTest::newRow("FastApi's credit")
        << "2" << QStringList{"SMS/FastSMS Yeni Versiyon Aktif=1"} << int(None) << 0
        << QStringList{"✔ provider: FastSMS (FastApi)", "✔ credit: 1000 (GetCredit)\n"};
    // A failed credit call makes --check exit with 1, while the provider line before it still
    // passes.
    QTest::newRow("provider refuses the credentials")
        << "TTMesaj" << none << int(RefuseCredentials) << 1
        << QStringList{"✔ provider: TTMesaj", "✘ credit: " + kRefusal};
    // "–" marks a check that does not apply; it does not change the status.
    QTest::newRow("a service without a credit operation")
        << "DataPort" << none << int(None) << 0
        << QStringList{"– credit: the Dataport service has no credit operation"};
    // The message table check fails, yet the credit line still appears: a failed check does not
    // stop the checks after it.
    QTest::newRow("configured column missing")
        << "TTMesaj" << QStringList{"Veritabani/SMS Table telefon Field Name (text)=TELEFON"}
        << int(None) << 1 << QStringList{"✘ message table: ", "TELEFON", "✔ credit: 1000"};
    // A configured table name that is not an identifier is reported under marking, quoted back as
    // written.
    QTest::newRow("name that is no identifier")
        << "TTMesaj" << QStringList{"Veritabani/SMS Table Durum Update Table Name=SMS; DROP"}
        << int(None) << 1 << QStringList{"✘ marking: ", "SMS; DROP"};
    QTest::newRow("selector names no provider")
        << "9" << none << int(None) << 1 << QStringList{"✘ provider: Tanımsız SMS firması: 9"};
    QTest::newRow("database locked by another writer")
        << "TTMesaj" << none << int(HoldWriteLock) << 1
        << QStringList{"✘ database write: database is locked"};
    QTest::newRow("empty password")
        << "TTMesaj" << QStringList{"SMS/SMS Password="} << int(None) << 1
        << QStringList{"✘ provider account: \"SMS Username\" or \"SMS Password\" is empty"};
    // Status 0 when the database file is missing; check() also verifies that --check did not
    // create yeni.db.
    QTest::newRow("database not created yet")
        << "TTMesaj" << QStringList{"Veritabani/ConnectionStr=Provider=SQLite;Data Source=yeni.db;"}
        << int(None) << 0 << QStringList{"yeni.db does not exist yet; the first start creates it"};
    QTest::newRow("provider address left to the built-in one")
        << "TTMesaj" << QStringList{"Servis Adresleri/TTMesaj Adres="} << int(None) << 1
        << QStringList{
               "✘ provider address: fill in \"TTMesaj Adres\" in section [Servis Adresleri]"};
    // A post address still on the placeholder host counts as unfilled, and the output names that
    // address.
    QTest::newRow("post address still the placeholder")
        << "3" << QStringList{"SMS/SMS Post URL=https://smsgw.example/smsgw-ws/sndblkex"}
        << int(None) << 1
        << QStringList{"✘ provider address: fill in \"SMS Post URL\" in section [SMS]",
                       "https://smsgw.example/smsgw-ws/sndblkex is a placeholder"};
    QTest::newRow("no settings file") << "TTMesaj" << none << int(NoSettingsFile) << 1
                                      << QStringList{"✘ settings: ", ": no such file"};
}

void TestCommands::check() {
    const Row row = fetchRow();
    Setup s(row);
    const QByteArray before = readBytes(s.f.iniPath());
    const ProcessRun r = s.run({"--check"});
    // The rollback comes before the assertions, so a failing check cannot return with the
    // exclusive transaction still open.
    if (row.tweak == HoldWriteLock) s.f.exec("ROLLBACK");
    QVERIFY2(r.status == row.status, qPrintable(r.out + r.err));
    verifyContainsAll(r.out, row.expected);
    // Looking changes nothing: not the settings file, not the folder.
    QCOMPARE(readBytes(s.f.iniPath()), before);
    // Meaningful only for the "database not created yet" row; for the other rows no such file is
    // expected anyway.
    QVERIFY(!QFile::exists(s.f.dirPath() + "/yeni.db"));
}

void TestCommands::credit_data() {
    addColumns();
    const QStringList none;
    QTest::newRow("TTMesaj") << "ttmesaj" << none << int(None) << 0 << QStringList{"1000\n"};
    QTest::newRow("Pelinta") << "1" << none << int(None) << 0 << QStringList{"1000\n"};
    QTest::newRow("FastApi") << "2" << QStringList{"SMS/FastSMS Yeni Versiyon Aktif=1"} << int(None)
                             << 0 << QStringList{"1000\n"};
    // Selector "2" without "FastSMS Yeni Versiyon Aktif" chooses the older FastSMS service, which
    // has no credit call, so the exit status is 1.
    QTest::newRow("older FastSMS has no credit operation")
        << "2" << none << int(None) << 1
        << QStringList{"the FastSMS (TurkcellFastSms101125C) service has no credit operation"};
    QTest::newRow("plain post has none")
        << "3" << none << int(None) << 1
        << QStringList{"the plain HTTP post service has no credit operation"};
    QTest::newRow("provider refuses the credentials")
        << "1" << none << int(RefuseCredentials) << 1 << QStringList{kRefusal};
    QTest::newRow("answer that is no number")
        << "TTMesaj" << none << int(NotANumber) << 1
        << QStringList{"TTMesaj answered getSMSCredit with \"Yetki yok\", not a number"};
    // The program's own Turkish warning is expected on stderr, with exit status 1.
    QTest::newRow("empty user name")
        << "TTMesaj" << QStringList{"SMS/SMS Username="} << int(None) << 1
        << QStringList{"Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password"};
}

// The number alone on standard output; any error alone on standard error.
void TestCommands::credit() {
    const Row row = fetchRow();
    Setup s(row);
    const ProcessRun r = s.run({"--credit"});
    QCOMPARE(r.status, row.status);
    if (row.status == 0) {
        // On success, stdout must be exactly "1000\n" and stderr must be empty.
        QCOMPARE(r.out, row.expected.first());
        QCOMPARE(r.err, QString());
    } else {
        QCOMPARE(r.out, QString());
        verifyContainsAll(r.err, row.expected);
    }
}

void TestCommands::sendTest_data() {
    addColumns();
    const QStringList none;
    // "Deneme mesajı" is 13 UTF-16 code units; "ı" is not in the GSM default alphabet, so without
    // the Turkish table it goes as UCS-2 in one part.
    QTest::newRow("TTMesaj") << "TTMesaj" << none << int(None) << 0
                             << QStringList{"✔ sent to 5551234 through TTMesaj\n",
                                            "  parts: 1 (UCS-2, 13 UTF-16 code units)\n",
                                            "  OPERATORSMSID: "};
    // With the Turkish single-shift table, "ı" costs an escape plus its code: 12 septets plus 2
    // gives 14.
    QTest::newRow("provider with the Turkish single-shift table")
        << "TTMesaj" << QStringList{"SMS/Turkce Tek Kaydirma Tablosu=1"} << int(None) << 0
        << QStringList{"  parts: 1 (GSM 7-bit (Türkçe), 14 septets)\n"};
    QTest::newRow("older FastSMS")
        << "2" << none << int(None) << 0 << QStringList{"  SONUC: OK\n", "  OPERATORSMSID: FS-"};
    QTest::newRow("FastApi") << "2" << QStringList{"SMS/FastSMS Yeni Versiyon Aktif=1"} << int(None)
                             << 0 << QStringList{"  SONUC: 0|"};
    QTest::newRow("Dataport") << "DataPort" << none << int(None) << 0
                              << QStringList{"  OPERATORSMSID: DP-"};
    QTest::newRow("Pelinta keeps nothing of the answer")
        << "1" << none << int(None) << 0
        << QStringList{"(nothing of the answer is kept for this provider)"};
    QTest::newRow("XML template post")
        << "3" << none << int(None) << 0 << QStringList{"  SONUC: ID:"};
}

// The message goes out as the send cycle sends it; the real table is untouched.
void TestCommands::sendTest() {
    const Row row = fetchRow();
    Setup s(row);
    const QByteArray before = readBytes(s.f.iniPath());
    const ProcessRun r = s.run({"--send-test", "5551234", "Deneme mesajı"});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    verifyContainsAll(r.out, row.expected);
    QString bodies;
    for (const SimRequest& req : s.sim.requests()) bodies += QString::fromUtf8(req.body);
    // Only the ASCII part of the text is searched, so the check holds however a body encodes "ı".
    QVERIFY(bodies.contains(u"5551234"));
    QVERIFY(bodies.contains(u"Deneme mesaj"));
    // Exactly one credit is spent from the simulator's starting credit.
    QCOMPARE(s.sim.credit(), ProviderSim::kStartCredit - 1);
    // The SMS table stays empty: the test message is never stored as a row.
    QCOMPARE(s.f.scalar("SELECT count(*) FROM SMS").toInt(), 0);
    QCOMPARE(readBytes(s.f.iniPath()), before);
}

void TestCommands::sendTestRefusedLeavesNothingBehind() {
    // Setup reads only the selector, settings and tweak; the status and expected fields of this
    // Row go unused.
    Setup s({"TTMesaj", {}, RefuseCredentials, 1, {}});
    const ProcessRun r = s.run({"--send-test", "5551234", "Deneme"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("✘ not sent: " + kRefusal), qPrintable(r.err));
    QCOMPARE(s.f.scalar("SELECT count(*) FROM SMS").toInt(), 0);
}

void TestCommands::release_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("left");  // ledger entries afterwards
    // LedgerRows starts with two entries; releasing key 7 removes its entry, so one is left.
    QTest::newRow("a held row") << "7" << 0 << "✔ row 7 released" << 1;
    // Key 8 is refused and waiting, not held, so --release fails with status 1 and both entries
    // stay.
    QTest::newRow("a row that waits on its own")
        << "8" << 1 << "✘ row 8 is not held: reddedildi, bekliyor" << 2;
    QTest::newRow("a row without an entry")
        << "9" << 1 << "✘ row 9 of SMS has no entry in the delivery ledger" << 2;
}

void TestCommands::release() {
    QFETCH(QString, key);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(int, left);
    // Every row starts from the two LedgerRows entries, whatever key it releases.
    Setup s({"TTMesaj", {}, int(LedgerRows), 0, {}});
    const ProcessRun r = s.run({"--release", key});
    QCOMPARE(r.status, status);
    QVERIFY2((r.out + r.err).contains(expected), qPrintable(r.out + r.err));
    QCOMPARE(s.f.scalar("SELECT count(*) FROM TELVORA_DELIVERY").toInt(), left);
}

// The table for the last N days up to today; it reads and writes nothing.
void TestCommands::report() {
    Setup s({"TTMesaj", {}, int(None), 0, {}});
    // One row already marked with a delivery result, so the report's total line counts it.
    s.f.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM, OPERATORSMSRESULT) VALUES ('05321234567', "
        "'Merhaba', 1, 'ILETILDI')");
    const QByteArray before = readBytes(s.f.iniPath());
    const ProcessRun r = s.run({"--report", "--days", "3"});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    verifyContainsAll(r.out, {"Teslim raporu: SMS tablosu, ", " (TTMesaj)\n", "Gün ", " Parça\n"});
    // The total line must be the last line of stdout, with the listed counts separated by spaces.
    QVERIFY2(r.out.contains(QRegularExpression("\nToplam +1 +1 +0 +0 +0 +0 +1 +1\n$")),
             qPrintable(r.out));
    QCOMPARE(r.out.count(u'\n'), 6);  // title, captions, three days, total
    QCOMPARE(readBytes(s.f.iniPath()), before);
    // With the LOG index in place, stderr must not mention it.
    QVERIFY2(!r.err.contains(u"IX_LOG_KAYITNO"), qPrintable(r.err));

    // A LOG without the index: the same table, and once the statement that makes it.
    s.f.dropIndex("LOG", "IX_LOG_KAYITNO");
    // The same report without the index: stdout must be identical, and stderr must carry the index
    // statement exactly once.
    const ProcessRun slow = s.run({"--report", "--days", "3"});
    QVERIFY2(slow.status == 0, qPrintable(slow.out + slow.err));
    QCOMPARE(slow.out, r.out);
    QCOMPARE(slow.err.count(SqlDialect::logIndexStatement()), 1);
}

void TestCommands::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    // Usage errors exit with 2; --version and --help exit with 0.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // The expected text is joined at compile time from the version macro.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "telvora " TELVORA_VERSION "\n";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--send-test PHONE TEXT";
    QTest::newRow("send test without its text")
        << QStringList{"--send-test", "555"} << 2 << "--send-test needs a phone number and a text";
    QTest::newRow("command with --once") << QStringList{"--check", "--headless", "--once"} << 2
                                         << "--headless and --once do not go with a command";
    QTest::newRow("two commands") << QStringList{"--check", "--credit"} << 2
                                  << "give only one of --check, --credit, --send-test";
    QTest::newRow("release without its key")
        << QStringList{"--release"} << 2 << "--release needs the key of a held row";
    QTest::newRow("help names the report")
        << QStringList{"--help"} << 0 << "telvora --report [--days N]";
    QTest::newRow("days without the report")
        << QStringList{"--check", "--days", "3"} << 2 << "--days goes with --report";
    // "0" is refused like a non-number: --days wants a count of at least one.
    QTest::newRow("days that are no number")
        << QStringList{"--report", "--days", "0"} << 2 << "--days needs a number of days";
}

void TestCommands::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // No Setup here: no simulator, store or --settings, so each row is answered from its arguments
    // alone.
    const ProcessRun r = runProcess(QStringLiteral(TELVORA_BINARY), args);
    QCOMPARE(r.status, status);
    QVERIFY2((r.out + r.err).contains(expected), qPrintable(r.out + r.err));
}

// Builds main with a QCoreApplication; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
