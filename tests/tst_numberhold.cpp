/*
 * Drives the engine's send cycle against the provider simulator to check how rows whose number
 * cannot be mobile are handled, with the hold setting off, on, and on with an unknown region. Each
 * test builds an EngineFixture, sets the SMS settings before start, inserts three queued rows
 * through addRows and runs cycles. It then reads back three things: how many requests the
 * simulator got per number, the delivery ledger state per row key, and what the panel was told.
 * The helpers share kPhones, whose order fixes both the row keys 1 to 3 and the order of every
 * list compared.
 */
#include <QTest>

#include "EngineFixture.h"
#include "store/DeliveryLedger.h"

// The send cycle's number check over the engine and the simulator.
class TestNumberHold : public QObject {
    Q_OBJECT

private slots:
    void holds_data();
    void holds();
    void releasedRowGoesOutOnce();
    void flaggedRowQueuedAgainIsToldOnce();
};

namespace {
// One mobile number, one land line and one that is no number at all; a number's position plus one
// is the row key the ledger is read with.
const QStringList kPhones = {"05321234567", "02121234567", "abc"};

// DURUM 0 queues each row, and ledgerStates reads them back as keys 1 to 3, so the insert order
// must follow kPhones.
void addRows(EngineFixture& f) {
    for (const QString& phone : kPhones)
        f.store.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('%1', 'Mesaj', 0)")
                         .arg(phone));
}

// The number is searched between > and <, so it is counted only where it stands alone, not inside
// some longer text.
QList<int> sentPerRow(EngineFixture& f) {
    QList<int> counts;
    for (const QString& phone : kPhones)
        counts << f.sim.sim.requestsFor(">" + phone.toUtf8() + "<");
    return counts;
}

// A row with no ledger entry shows as "-", any other row as its state's code, such as held or
// released.
QStringList ledgerStates(EngineFixture& f) {
    QStringList states;
    DeliveryLedger ledger(f.fdm->db);
    for (int key = 1; key <= kPhones.size(); ++key) {
        const auto e = ledger.entry(QStringLiteral("sms"), QString::number(key));
        states << (e ? DeliveryLedger::stateCode(e->state) : QStringLiteral("-"));
    }
    return states;
}
}  // namespace

void TestNumberHold::holds_data() {
    QTest::addColumn<QString>("hold");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<int>("said");              // messages in the pane
    QTest::addColumn<QStringList>("messages");  // found in the pane, in this order

    // With the hold off all three rows go once and none reaches the ledger; the two flagged rows
    // give one line each and none is held.
    QTest::newRow("off by default: the provider decides, told once per row")
        << "0"
        << "TR" << QList<int>{1, 1, 1} << QStringList{"-", "-", "-"} << 2
        << QStringList{
               "Kayıt 2: 02121234567 cep telefonu numarası olamaz: sabit hat numarası; "
               "yine de gönderiliyor, kararı sağlayıcı verir.",
               "Kayıt 3: abc cep telefonu numarası olamaz"};
    QTest::newRow("on: land line and garbage held, one message each")
        << "1"
        << "TR" << QList<int>{1, 0, 0} << QStringList{"-", "held", "held"} << 2
        << QStringList{"Kayıt 2 bekletiliyor",
                       "02121234567 cep telefonu numarası olamaz: sabit hat "
                       "numarası",
                       "Kayıt 3 bekletiliyor", "(telvora --release 3)"};
    // A region nobody knows turns the check off instead of holding everything: all three rows go
    // and only the region complaint is counted.
    QTest::newRow("on with a region nobody knows: nothing held, said once")
        << "1"
        << "Narnia" << QList<int>{1, 1, 1} << QStringList{"-", "-", "-"} << 1
        << QStringList{"\"Numara Bolgesi\" ayarındaki bölge tanınmıyor: \"Narnia\""};
}

void TestNumberHold::holds() {
    QFETCH(QString, hold);
    QFETCH(QString, region);
    QFETCH(QList<int>, sent);
    QFETCH(QStringList, states);
    QFETCH(int, said);
    QFETCH(QStringList, messages);
    EngineFixture f("ttmesaj");
    f.set("SMS", "Mobil Olmayan Numarayi Beklet", hold);
    f.set("SMS", "Numara Bolgesi", region);
    f.start();
    addRows(f);
    f.cycle();
    f.cycle();  // nothing is said twice, nothing held goes
    QCOMPARE(sentPerRow(f), sent);
    QCOMPARE(ledgerStates(f), states);
    // A row that goes all the same is information; a held row a warning.
    const QStringList lines = f.panel.messages + f.panel.progressLines.filter("numarası olamaz");
    const QString all = lines.join(u'\n');
    QCOMPARE(lines.size(), said);
    // Each text is searched from where the previous one was found, so the order of the pane is
    // checked as well as the presence.
    qsizetype at = 0;
    for (const QString& m : messages) {
        at = all.indexOf(m, at);
        QVERIFY2(at >= 0, qPrintable(m + " in:\n" + all));
    }
}

// A row held for its number goes once released, and is not held again.
void TestNumberHold::releasedRowGoesOutOnce() {
    EngineFixture f("ttmesaj");
    f.set("SMS", "Mobil Olmayan Numarayi Beklet", "1");
    f.start();
    addRows(f);
    f.cycle();
    DeliveryLedger ledger(f.fdm->db);
    // Releasing row 2 marks it released; the next cycle sends it and its entry is gone, while row
    // 3 stays held.
    QVERIFY(ledger.release("sms", "2"));
    QCOMPARE(ledgerStates(f), (QStringList{"-", "released", "held"}));
    f.cycle();
    f.cycle();
    QCOMPARE(sentPerRow(f), (QList<int>{1, 1, 0}));
    QCOMPARE(ledgerStates(f), (QStringList{"-", "-", "held"}));
    // Only the still held row 3 is left unsent.
    QCOMPARE(f.pendingCount(), 1);
}

// With the hold off a row queued again by the hotel's program goes again,
// and the pane is not told again.
void TestNumberHold::flaggedRowQueuedAgainIsToldOnce() {
    EngineFixture f("ttmesaj");
    f.start();
    addRows(f);
    f.cycle();
    // Putting DURUM back to 0 queues row 2 again, as the hotel's program would.
    f.store.exec("UPDATE SMS SET DURUM=0 WHERE ID=2");
    f.cycle();
    // Row 2 goes twice, yet its flag line appears once, and with the hold off nothing reaches the
    // messages.
    QCOMPARE(sentPerRow(f), (QList<int>{1, 2, 1}));
    QCOMPARE(f.panel.progressLines.filter("Kayıt 2:").size(), 1);
    QVERIFY(f.panel.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestNumberHold)
#include "tst_numberhold.moc"
