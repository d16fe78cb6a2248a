/*
 * Checks checkMobileNumber with a Qt data-driven test. checks_data lays out one row per input: the
 * number, the region it is read in, whether it can be a mobile number, and the exact reason text
 * expected. checks runs each row and compares both fields of the MobileCheck it returns. A number
 * that can be mobile is expected to carry an empty reason.
 */
#include <QTest>

#include "core/MobileNumber.h"

class TestMobileNumber : public QObject {
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
};

void TestMobileNumber::checks_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("canBeMobile");
    QTest::addColumn<QString>("reason");
    const QString tr = QStringLiteral("TR");

    // The ways a front office writes a Turkish mobile number.
    for (const char* n : {"05321234567", "5321234567", "+905321234567", "905321234567",
                          "00905321234567", "0532 123 45 67", "(0532) 123-4567", "05421234567"})
        QTest::newRow(n) << QString::fromLatin1(n) << tr << true << QString();
    // The + country code wins over the TR region, so a British mobile number still passes.
    QTest::newRow("foreign mobile") << "+447911123456" << tr << true << QString();
    // The region code is expected to be accepted whatever its case.
    QTest::newRow("region in lower case") << "07911123456"
                                          << "gb" << true << QString();

    QTest::newRow("Istanbul land line") << "02121234567" << tr << false << "sabit hat numarası";
    QTest::newRow("foreign land line") << "+442071234567" << tr << false << "sabit hat numarası";
    QTest::newRow("toll free") << "08001234567" << tr << false << "ücretsiz hat numarası";
    QTest::newRow("premium") << "09001234567" << tr << false << "ücretli hat numarası";
    QTest::newRow("0850") << "08501234567" << tr << false << "internet telefonu numarası";
    QTest::newRow("444") << "4441234" << tr << false << "kurumsal tek numara";
    QTest::newRow("unused range") << "05001234567" << tr << false << "geçerli bir numara değil";
    // Ten digits with the leading zero is one digit short, yet it is refused as not valid rather
    // than as too short.
    QTest::newRow("digit missing") << "0532123456" << tr << false << "geçerli bir numara değil";
    QTest::newRow("too short") << "0532" << tr << false << "numara çok kısa";
    // Whitespace alone counts as an empty number.
    QTest::newRow("empty") << "  " << tr << false << "numara boş";
    QTest::newRow("letters") << "abc" << tr << false << "telefon numarası değil";
    QTest::newRow("no such country") << "+999123" << tr << false << "ülke kodu tanınmıyor";
    // The unknown region code is expected at the end of the reason text.
    QTest::newRow("no such region") << "05321234567"
                                    << "XX" << false << "numara bölgesi tanınmıyor: XX";
}

void TestMobileNumber::checks() {
    QFETCH(QString, number);
    QFETCH(QString, region);
    QFETCH(bool, canBeMobile);
    QFETCH(QString, reason);
    const MobileCheck c = checkMobileNumber(number, region);
    QCOMPARE(c.canBeMobile, canBeMobile);
    QCOMPARE(c.reason, reason);
}

QTEST_GUILESS_MAIN(TestMobileNumber)
#include "tst_mobilenumber.moc"
