#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>
#include <filesystem>

#include "StoreFixture.h"
#include "core/Errors.h"
#include "store/Database.h"
#include "store/Transaction.h"

// Statements prepared once and run again, and transactions with a savepoint.
class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void preparedStatementRunsAgain();
    void keptStatementsHoldNoLock();
    void selectAllAfterAnotherProgramChangedTheTable();
    void transactionAndSavepoint_data();
    void transactionAndSavepoint();
    void diskErrorClosesTheConnection_data();
    void diskErrorClosesTheConnection();
    void odbcStringsReachTheDriverManager_data();
    void odbcStringsReachTheDriverManager();
    void driverManagerErrorsHideThePassword_data();
    void driverManagerErrorsHideThePassword();
};

namespace {
const QString kSetText = QStringLiteral("UPDATE SMS SET MESAJ=? WHERE ID=?");
const QString kLogText = QStringLiteral("INSERT INTO LOG (KAYITNO) VALUES (?)");

// A data source in an odbc.ini of the test's own, over the SQLite ODBC driver.
constexpr const char* kDsn = "TelvoraTestDsn";

void useOdbcIni(const QString& folder, const QString& database) {
    const QString ini = folder + QStringLiteral("/odbc.ini");
    writeBytes(ini, QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n")
                        .arg(QLatin1String(kDsn), database)
                        .toUtf8());
    qputenv("ODBCINI", ini.toUtf8());
}

// The process's descriptors open on `path`.
QList<int> descriptorsOn(const QString& path) {
    const std::filesystem::path wanted(
        QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString());
    QList<int> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) == wanted)
            fds << std::stoi(entry.path().filename().string());
    }
    return fds;
}

// The file under `fd` stays readable, but every write to it fails, as on a
// disk that went away under the program.
void makeWritesFail(int fd, const QString& path) {
    const int readOnly = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(readOnly >= 0);
    QCOMPARE(::dup2(readOnly, fd), fd);
    ::close(readOnly);
}

QString texts(StoreFixture& s) { return s.list("SELECT MESAJ FROM SMS ORDER BY ID").join(u','); }
}  // namespace

// The same text with new values, across a schema change made from outside
// and after a failed run.
void TestDatabase::preparedStatementRunsAgain() {
    StoreFixture s;
    auto fdm = s.start();
    s.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 0), ('2', 'b', 0)");
    QCOMPARE(fdm->db.execute(kSetText, {"x", 1}), 1);
    QCOMPARE(fdm->db.execute(kSetText, {"y", 2}), 1);
    QCOMPARE(fdm->db.execute(kSetText, {"z", 3}), 0);
    s.addColumn("SMS", "EK text");
    s.exec(
        s.sql("CREATE TRIGGER dolu BEFORE UPDATE ON SMS WHEN NEW.MESAJ='!' BEGIN "
              "SELECT RAISE(FAIL, 'dolu'); END",
              "ALTER TABLE SMS ADD CONSTRAINT dolu CHECK (CAST(MESAJ AS nvarchar(10)) <> '!')"));
    QVERIFY_THROWS_EXCEPTION(OperatorError, fdm->db.execute(kSetText, {"!", 1}));
    QCOMPARE(fdm->db.execute(kSetText, {"w", 1}), 1);
    QCOMPARE(texts(s), QStringLiteral("w,y"));
    // Without values the text goes as it stands, a '?' inside it included.
    QCOMPARE(fdm->db.execute("UPDATE SMS SET MESAJ='ne?' WHERE ID=2"), 1);
    QCOMPARE(texts(s), QStringLiteral("w,ne?"));
}

// A kept statement left unfinished on a row would hold a read snapshot, and no
// checkpoint could then empty the write-ahead log.
void TestDatabase::keptStatementsHoldNoLock() {
    if (onStandin()) QSKIP("SQLite's write-ahead log checkpoint");
    StoreFixture s;
    auto fdm = s.start();
    s.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 0), ('2', 'b', 0)");
    fdm->db.execute(kSetText, {"x", 1});
    fdm->db.execute("SELECT MESAJ FROM SMS WHERE DURUM=?", {0});
    QCOMPARE(s.scalar("PRAGMA wal_checkpoint(TRUNCATE)").toInt(), 0);  // 0: not blocked
}

// Another program drops the table and makes it again with other columns: the
// next `SELECT *` on a connection that read the old shape sees the new one.
void TestDatabase::selectAllAfterAnotherProgramChangedTheTable() {
    StoreFixture s;
    auto fdm = s.start();
    s.exec("CREATE TABLE T (A TEXT, B TEXT)");
    s.exec("INSERT INTO T VALUES ('a', 'b')");
    QSqlQuery before = fdm->db.select("SELECT * FROM T");
    QCOMPARE(before.record().count(), 2);
    before = QSqlQuery();
    for (const char* shape : {"(A TEXT, B TEXT, C TEXT, D TEXT, E TEXT)", "(A TEXT)"}) {
        s.exec("DROP TABLE T");
        s.exec(QStringLiteral("CREATE TABLE T %1").arg(QLatin1String(shape)));
        s.exec("INSERT INTO T (A) VALUES ('x')");
        QSqlQuery after = fdm->db.select("SELECT * FROM T");
        QVERIFY(after.next());
        QCOMPARE(after.record().count(), QString(shape).count(u',') + 1);
        QCOMPARE(after.value(0).toString(), "x");
    }
}

void TestDatabase::transactionAndSavepoint_data() {
    QTest::addColumn<bool>("savepointFails");
    QTest::addColumn<bool>("workFails");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all succeed") << false << false << "x,log";
    QTest::newRow("savepoint's work fails") << true << false << "x,-";
    QTest::newRow("outer work fails") << false << true << "a,-";
}

void TestDatabase::transactionAndSavepoint() {
    QFETCH(bool, savepointFails);
    QFETCH(bool, workFails);
    QFETCH(QString, expected);
    StoreFixture s;
    auto fdm = s.start();
    Database& db = fdm->db;
    s.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 0)");
    std::optional<QString> failure;
    const auto work = [&] {
        db.execute(kSetText, {"x", 1});
        failure = tryInSavepoint(db, "LOGROW", [&] {
            db.execute(kLogText, {"log"});
            if (savepointFails) raiseError("log yazılamadı");
        });
        if (workFails) raiseError("işaret yazılamadı");
    };
    if (workFails)
        QVERIFY_THROWS_EXCEPTION(OperatorError, inTransaction(db, work));
    else
        inTransaction(db, work);
    QCOMPARE(failure.has_value(), savepointFails);
    const QString log = s.scalar("SELECT COALESCE(MAX(KAYITNO), '-') FROM LOG").toString();
    QCOMPARE(texts(s) + u',' + log, expected);
    inTransaction(db, [&] { db.execute(kSetText, {"son", 1}); });  // none left open
    QCOMPARE(texts(s), QStringLiteral("son"));
}

enum class Place { Alone, Batch, BeforeCommit, InSavepoint };
Q_DECLARE_METATYPE(Place)

void TestDatabase::diskErrorClosesTheConnection_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<Place>("place");
    QTest::newRow("prepared statement") << kSetText << QVariantList{"x", 1} << Place::Alone;
    QTest::newRow("statement without values")
        << "UPDATE SMS SET MESAJ='x' WHERE ID=1" << QVariantList{} << Place::Alone;
    QTest::newRow("batch")
        << "UPDATE SMS SET MESAJ='x' WHERE ID=1; INSERT INTO LOG (KAYITNO) VALUES ('log')"
        << QVariantList{} << Place::Batch;
    QTest::newRow("commit") << kLogText << QVariantList{"log"} << Place::BeforeCommit;
    // More than SQLite's page cache holds: written to the log before the commit.
    QTest::newRow("statement in a savepoint") << "INSERT INTO LOG (KAYITNO) VALUES (zeroblob(?))"
                                              << QVariantList{8 << 20} << Place::InSavepoint;
}

// The write-ahead log's descriptor fails under SQLite: the write raises SQLite's
// text, nothing of the transaction stays, and the next one works on a new connection.
void TestDatabase::diskErrorClosesTheConnection() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(Place, place);
    if (onStandin()) QSKIP("SQLite's disk I/O error; a server's lost session: tst_sqlserverfaults");
    // Qt's warning for a connection closed while a copy of it is still held.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
    StoreFixture s;
    auto fdm = s.start();
    Database& db = fdm->db;
    // Through the store's own connection, so the log's one descriptor is its own.
    db.execute("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 0)");
    const QString wal = s.dbPath() + QStringLiteral("-wal");
    const QList<int> fds = descriptorsOn(wal);
    QCOMPARE(fds.size(), 1);
    const auto breakLog = [&] { makeWritesFail(fds.first(), wal); };
    const auto write = [&] { db.execute(sql, values); };
    try {
        if (place == Place::Alone || place == Place::Batch) {
            breakLog();
            place == Place::Batch ? db.executeBatch(sql) : write();
        } else {
            inTransaction(db, [&] {
                db.execute(kSetText, {"x", 1});
                if (place == Place::BeforeCommit) write();
                breakLog();
                if (place == Place::InSavepoint) {
                    tryInSavepoint(db, "LOGROW", write);
                    raiseError("the transaction went on");
                }
            });
        }
        QFAIL("written");
    } catch (const OperatorError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("disk I/O error")), qPrintable(e.message()));
    }
    QVERIFY(!db.isOpen());
    QCOMPARE(texts(s) + u',' + s.scalar("SELECT count(*) FROM LOG").toString(), "a,0");
    inTransaction(db, [&] { db.execute(kSetText, {"son", 1}); });
    QCOMPARE(texts(s), QStringLiteral("son"));
}

void TestDatabase::odbcStringsReachTheDriverManager_data() {
    QTest::addColumn<QString>("connectionString");  // %1: the data source, %2: the file
    QTest::newRow("DSN alone") << "DSN=%1";
    QTest::newRow("DSN with user and password") << "DSN=%1;UID=otel;PWD={a;b}}c}";
    QTest::newRow("DSN not first") << "UID=otel; DSN = %1;PWD=x";
    QTest::newRow("MSDASQL data source") << "Provider=MSDASQL.1;Data Source=%1";
    QTest::newRow("MSDASQL with quoted password")
        << "Provider=MSDASQL.1;Data Source=%1;User ID=otel;Password=\"say \"\"hi\"\";\"";
    QTest::newRow("driver string") << "Driver={SQLite3};Database=%2";
}

// Qt's ODBC driver would put "DSN=" in front of a data source string of its own.
void TestDatabase::odbcStringsReachTheDriverManager() {
    QFETCH(QString, connectionString);
    // unixODBC keeps the odbc.ini it read for the stand-in's connection.
    if (onStandin()) QSKIP("a data source of the test's own odbc.ini, over the SQLite ODBC driver");
    StoreFixture s;
    const QString file = s.dirPath() + QStringLiteral("/odbc.db");
    useOdbcIni(s.dirPath(), file);
    const QString text = QString(connectionString)
                             .replace(QStringLiteral("%1"), QLatin1String(kDsn))
                             .replace(QStringLiteral("%2"), file);
    Database db([text] { return text; }, s.iniPath());
    db.ensureOpen();
    QCOMPARE(&db.dialect(), &SqlDialect::sqlite());
    db.execute(QStringLiteral("CREATE TABLE T (X int)"));
    db.close();
    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
    check.setDatabaseName(file);
    QVERIFY(check.open());
    QVERIFY(check.tables().contains(QStringLiteral("T")));
    check.close();
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase("check");
}

void TestDatabase::driverManagerErrorsHideThePassword_data() {
    QTest::addColumn<QString>("connectionString");
    QTest::newRow("unclosed driver brace") << "Driver={nodriver;Pwd=Gizli99;UID=u";
    QTest::newRow("unknown driver") << "Driver={Gizli99 yok};PWD=Gizli99";
    QTest::newRow("unknown data source") << "DSN=yok;PWD={Gizli99}";
    QTest::newRow("MSDASQL unknown data source")
        << "Provider=MSDASQL.1;Data Source=yok;Password=\"Gizli99\"";
}

void TestDatabase::driverManagerErrorsHideThePassword() {
    QFETCH(QString, connectionString);
    StoreFixture s;
    Database db([connectionString] { return connectionString; }, s.iniPath());
    try {
        db.ensureOpen();
        QFAIL("opened");
    } catch (const OperatorError& e) {
        QVERIFY2(!e.message().isEmpty(), "no text");
        QVERIFY2(!e.message().contains(QStringLiteral("Gizli99")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
