#include <QCoreApplication>
#include <QSysInfo>
#include <QTest>

#include "StoreFixture.h"
#include "store/Database.h"
#include "store/LeaseLock.h"

// The lease that keeps one dispatcher per message table on a database without
// a lock of its own, tried by two holders on one SQLite file or on the stand-in.
class TestLeaseLock : public QObject {
    Q_OBJECT

private slots:
    void oneHolderAtATime();
    void expiredLeaseIsTakenOver();
    void holderFrozenPastItsTermLearnsItBeforeTheNextRow();
};

namespace {
// On the stand-in the lease's statements are SQL Server's, as for any ODBC
// database that is not SQLite.
struct Holder {
    explicit Holder(const StoreFixture& f)
        : db([s = f.standin() ? f.standin()->connectionString()
                              : QStringLiteral("Provider=SQLite;Data Source=Telvora.db")] { return s; },
             f.iniPath()),
          lease(db) {}
    Database db;
    LeaseLock lease;
};

// The database's clock `seconds` from now, as the lease reads it.
QString dbNow(const StoreFixture& f, int seconds) {
    return f.sql(QStringLiteral("datetime('now', '%1 seconds')"),
                 QStringLiteral("DATEADD(second, %1, GETDATE())"))
        .arg(seconds);
}

const QString kMe =
    QSysInfo::machineHostName() +
    QStringLiteral(" üzerindeki %1 numaralı süreç").arg(QCoreApplication::applicationPid());
}  // namespace

void TestLeaseLock::oneHolderAtATime() {
    StoreFixture f;
    Holder a(f), b(f);
    QString holder;
    QVERIFY(a.lease.acquire("SMS", &holder));
    QVERIFY(a.lease.acquire("SMS", &holder));  // renewed
    QVERIFY(!b.lease.acquire("[sms]", &holder));
    QCOMPARE(holder, kMe);
    QVERIFY(b.lease.acquire("OTHER", &holder));  // another table is free
    a.lease.release();
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.acquire("SMS", &holder));
}

// A holder that died leaves its row; once it expires by the database's clock
// another takes it, and the old holder no longer counts as one.
void TestLeaseLock::expiredLeaseIsTakenOver() {
    StoreFixture f;
    Holder a(f), b(f);
    QString holder;
    QVERIFY(a.lease.acquire("SMS", &holder));
    QVERIFY(!b.lease.acquire("SMS", &holder));
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=" + dbNow(f, -1));
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.acquire("SMS", &holder));
    QCOMPARE(f.scalar("SELECT count(*) FROM TELVORA_LEASE WHERE EXPIRES > " + dbNow(f, 500)).toInt(),
             1);
}

// Checked before each row: renewed while it holds; once a frozen holder's
// term ran out and another took over, it is told so and the other keeps it.
void TestLeaseLock::holderFrozenPastItsTermLearnsItBeforeTheNextRow() {
    StoreFixture f;
    Holder a(f), b(f);
    QString holder;
    QVERIFY(a.lease.acquire("SMS", &holder));
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=" + dbNow(f, 2));
    QVERIFY(a.lease.stillHeld());
    QVERIFY2(f.scalar("SELECT count(*) FROM TELVORA_LEASE WHERE EXPIRES > " + dbNow(f, 500))
                     .toInt() == 1,
             "not renewed before the row");
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=" + dbNow(f, -1));
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.stillHeld());
    QVERIFY(!a.lease.stillHeld());
    QVERIFY(b.lease.stillHeld());
    QVERIFY(!a.lease.acquire("SMS", &holder));
    QCOMPARE(holder, kMe);
}

QTEST_GUILESS_MAIN(TestLeaseLock)
#include "tst_leaselock.moc"
