#include <QCoreApplication>
#include <QSysInfo>
#include <QTest>

#include "StoreFixture.h"
#include "store/Database.h"
#include "store/LeaseLock.h"

// The lease that keeps one dispatcher per message table on a database without
// a lock of its own, tried by two holders on one SQLite file.
class TestLeaseLock : public QObject {
    Q_OBJECT

private slots:
    void oneHolderAtATime();
    void expiredLeaseIsTakenOver();
    void holderFrozenPastItsTermLearnsItBeforeTheNextRow();
};

namespace {
struct Holder {
    explicit Holder(const StoreFixture& f)
        : db([] { return QStringLiteral("Provider=SQLite;Data Source=Telvora.db"); }, f.iniPath()),
          lease(db) {}
    Database db;
    LeaseLock lease;
};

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
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=datetime('now', '-1 seconds')");
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.acquire("SMS", &holder));
    QCOMPARE(f.scalar("SELECT count(*) FROM TELVORA_LEASE WHERE EXPIRES > datetime('now', '+500 "
                      "seconds')")
                 .toInt(),
             1);
}

// Checked before each row: renewed while it holds; once a frozen holder's
// term ran out and another took over, it is told so and the other keeps it.
void TestLeaseLock::holderFrozenPastItsTermLearnsItBeforeTheNextRow() {
    StoreFixture f;
    Holder a(f), b(f);
    QString holder;
    QVERIFY(a.lease.acquire("SMS", &holder));
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=datetime('now', '+2 seconds')");
    QVERIFY(a.lease.stillHeld());
    QVERIFY2(f.scalar("SELECT EXPIRES > datetime('now', '+500 seconds') FROM TELVORA_LEASE")
                 .toBool(),
             "not renewed before the row");
    f.exec("UPDATE TELVORA_LEASE SET EXPIRES=datetime('now', '-1 seconds')");
    QVERIFY(b.lease.acquire("SMS", &holder));
    QVERIFY(!a.lease.stillHeld());
    QVERIFY(!a.lease.stillHeld());
    QVERIFY(b.lease.stillHeld());
    QVERIFY(!a.lease.acquire("SMS", &holder));
    QCOMPARE(holder, kMe);
}

QTEST_GUILESS_MAIN(TestLeaseLock)
#include "tst_leaselock.moc"
