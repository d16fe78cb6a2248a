#include <QTest>

#include "StoreFixture.h"
#include "core/Errors.h"
#include "store/Transaction.h"

// Statements prepared once and run again, and transactions with a savepoint.
class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void preparedStatementRunsAgain();
    void keptStatementsHoldNoLock();
    void transactionAndSavepoint_data();
    void transactionAndSavepoint();
};

namespace {
const QString kSetText = QStringLiteral("UPDATE SMS SET MESAJ=? WHERE ID=?");

QString texts(StoreFixture& s) {
    return s.scalar("SELECT group_concat(MESAJ, ',') FROM (SELECT MESAJ FROM SMS ORDER BY ID)")
        .toString();
}
}  // namespace

// The same text with new values, across a schema change made from outside
// and after a failed run.
void TestDatabase::preparedStatementRunsAgain() {
    StoreFixture s;
    auto fdm = s.start();
    s.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 0), ('2', 'b', 0)");
    QCOMPARE(fdm->DB.execute(kSetText, {"x", 1}), 1);
    QCOMPARE(fdm->DB.execute(kSetText, {"y", 2}), 1);
    QCOMPARE(fdm->DB.execute(kSetText, {"z", 3}), 0);
    s.exec("ALTER TABLE SMS ADD COLUMN EK text");
    s.exec(
        "CREATE TRIGGER dolu BEFORE UPDATE ON SMS WHEN NEW.MESAJ='!' BEGIN "
        "SELECT RAISE(FAIL, 'dolu'); END");
    QVERIFY_THROWS_EXCEPTION(EException, fdm->DB.execute(kSetText, {"!", 1}));
    QCOMPARE(fdm->DB.execute(kSetText, {"w", 1}), 1);
    QCOMPARE(texts(s), QStringLiteral("w,y"));
    // Without values the text goes as it stands, a '?' inside it included.
    QCOMPARE(fdm->DB.execute("UPDATE SMS SET MESAJ='ne?' WHERE ID=2"), 1);
    QCOMPARE(texts(s), QStringLiteral("w,ne?"));
}

// A kept statement left unfinished on a row would hold a read snapshot, and no
// checkpoint could then empty the write-ahead log.
void TestDatabase::keptStatementsHoldNoLock() {
    StoreFixture s;
    auto fdm = s.start();
    s.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 0), ('2', 'b', 0)");
    fdm->DB.execute(kSetText, {"x", 1});
    fdm->DB.execute("SELECT MESAJ FROM SMS WHERE DURUM=?", {0});
    QCOMPARE(s.scalar("PRAGMA wal_checkpoint(TRUNCATE)").toInt(), 0);  // 0: not blocked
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
    Database& db = fdm->DB;
    s.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', 'a', 0)");
    std::optional<QString> failure;
    const auto work = [&] {
        db.execute(kSetText, {"x", 1});
        failure = tryInSavepoint(db, "LOGROW", [&] {
            db.execute("INSERT INTO LOG (KAYITNO) VALUES (?)", {"log"});
            if (savepointFails) RaiseError("log yazılamadı");
        });
        if (workFails) RaiseError("işaret yazılamadı");
    };
    if (workFails)
        QVERIFY_THROWS_EXCEPTION(EException, inTransaction(db, work));
    else
        inTransaction(db, work);
    QCOMPARE(failure.has_value(), savepointFails);
    const QString log = s.scalar("SELECT ifnull(max(KAYITNO), '-') FROM LOG").toString();
    QCOMPARE(texts(s) + u',' + log, expected);
    inTransaction(db, [&] { db.execute(kSetText, {"son", 1}); });  // none left open
    QCOMPARE(texts(s), QStringLiteral("son"));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
