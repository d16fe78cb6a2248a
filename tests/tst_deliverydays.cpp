#include <QTest>

#include "EngineFixture.h"

// The delivery ledger's second round of bad days: the message table changed
// under a running dispatcher.
class TestDeliveryDays : public QObject {
    Q_OBJECT

private slots:
    void droppedAnswerColumnIsAddedAgain();
};

// A column dropped while Telvora runs stops the tick once; the column step
// runs again and the rows go at the next tick, each once.
void TestDeliveryDays::droppedAnswerColumnIsAddedAgain() {
    EngineFixture f("3");
    f.start();
    f.addPending(2);
    // SQLite checks every view at a column's drop, and RES is not here.
    f.store.exec("DROP VIEW QFO_RES_SMS");
    f.store.exec("DROP VIEW QFO_SMS_RAPOR");
    f.store.exec("ALTER TABLE SMS DROP COLUMN SONUC");
    f.cycle();
    QCOMPARE(f.panel.messages.filter(u"yanıt sütunları yeniden eklendi").size(), 1);
    f.cycle();
    QCOMPARE(f.pendingCount(), 0);
    QCOMPARE(int(f.sim.sim.requests(ProviderSim::kBulkPost).size()), 2);
    QCOMPARE(f.column(1, "SONUC"), QStringLiteral("ID:1"));
}

QTEST_GUILESS_MAIN(TestDeliveryDays)
#include "tst_deliverydays.moc"
