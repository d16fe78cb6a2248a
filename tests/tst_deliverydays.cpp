#include <QTest>

#include "EngineFixture.h"
#include "engine/DeliveryReport.h"

// The delivery ledger's second round of bad days: the message table changed
// under a running dispatcher.
class TestDeliveryDays : public QObject {
    Q_OBJECT

private slots:
    void droppedAnswerColumnIsAddedAgain();
    void reportCountsRequestsAndLostAnswers();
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

// A lost answer counts as unknown; once the row went again and was marked,
// both requests count, since the provider may have billed both.
void TestDeliveryDays::reportCountsRequestsAndLostAnswers() {
    EngineFixture f("ttmesaj");
    f.start();
    f.addPending(1);
    f.sim.sim.script(ProviderSim::kTTMesaj, {SimAnswer::readAndReset()});
    f.cycle();
    const QDate today = QDate::currentDate();
    DeliveryReport r = buildDeliveryReport(*f.fdm, today, today);
    QCOMPARE(r.total.unknown, 1);
    QCOMPARE(r.total.requests, 1);
    f.store.exec("UPDATE TELVORA_DELIVERY SET NEXTTRY=NULL");
    f.cycle();
    QCOMPARE(f.pendingCount(), 0);
    r = buildDeliveryReport(*f.fdm, today, today);
    QCOMPARE(r.total.sent, 1);
    QCOMPARE(r.total.unknown, 0);
    QCOMPARE(r.total.requests, 2);
    f.cycle();  // the kept entry does not make the row pending again
    QCOMPARE(f.sim.sim.requests(ProviderSim::kTTMesaj).size(), size_t(2));
}

QTEST_GUILESS_MAIN(TestDeliveryDays)
#include "tst_deliverydays.moc"
