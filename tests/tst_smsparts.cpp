/*
 * Table-driven test of countSmsParts, which sizes a text as SMS: the encoding it needs, how many
 * units it takes, how many parts it splits into and how many units the last part still has free.
 * counts_data lists each case as a row, and counts fetches that row, calls countSmsParts(text,
 * turkishShift) once and compares all four fields. The rows pin the limits: 160 units in one GSM
 * part and 153 in each of several, 70 and 67 for UCS-2, and 155 and 149 with the Turkish shift on.
 */
#include <QTest>

#include "core/SmsParts.h"

// Needed so SmsEncoding can be a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(SmsEncoding)

class TestSmsParts : public QObject {
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
};

namespace {
// Repeats s n times; it builds the long rows that sit right on a part limit.
QString times(const QString& s, int n) { return s.repeated(n); }
}  // namespace

void TestSmsParts::counts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("turkishShift");
    QTest::addColumn<SmsEncoding>("encoding");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("left");
    using enum SmsEncoding;

    // An empty text still counts as one part, with all 160 units free.
    QTest::newRow("empty text is one message") << QString() << false << Gsm7 << 0 << 1 << 160;
    QTest::newRow("ascii") << "Merhaba" << false << Gsm7 << 7 << 1 << 153;
    QTest::newRow("line ends") << "a\r\nb" << false << Gsm7 << 4 << 1 << 156;

    // Ç Ö Ü ö ü are in the default alphabet; the other Turkish letters are not.
    for (const QString& c : QStringList{"Ç", "Ö", "Ü", "ö", "ü"}) {
        QTest::addRow("%s default", qPrintable(c)) << c << false << Gsm7 << 1 << 1 << 159;
        QTest::addRow("%s shift on", qPrintable(c)) << c << true << Gsm7 << 1 << 1 << 159;
    }
    for (const QString& c : QStringList{"ç", "ğ", "ı", "ş", "Ğ", "İ", "Ş"}) {
        QTest::addRow("%s without shift", qPrintable(c)) << c << false << Ucs2 << 1 << 1 << 69;
        // With the shift on, such a letter costs 2 units but keeps the text in GSM: 155 − 2 = 153
        // left.
        QTest::addRow("%s with shift", qPrintable(c)) << c << true << Gsm7Turkish << 2 << 1 << 153;
    }
    // Turkish letters that neither GSM table holds.
    QTest::newRow("â with shift") << QStringLiteral("şâ") << true << Ucs2 << 2 << 1 << 68;

    // € is an escape pair of two units: 160 − 2 = 158.
    QTest::newRow("euro") << QStringLiteral("€") << false << Gsm7 << 2 << 1 << 158;
    QTest::newRow("euro shift on") << QStringLiteral("€") << true << Gsm7 << 2 << 1 << 158;
    QTest::newRow("extension set")
        << QStringLiteral("{}[]~\\|^") << false << Gsm7 << 16 << 1 << 144;
    QTest::newRow("emoji") << QStringLiteral("😀") << false << Ucs2 << 2 << 1 << 68;
    QTest::newRow("emoji shift on") << QStringLiteral("😀") << true << Ucs2 << 2 << 1 << 68;

    QTest::newRow("160") << times("a", 160) << false << Gsm7 << 160 << 1 << 0;
    // Past 160, every part holds 153: two parts give 306, and 306 − 161 = 145.
    QTest::newRow("161") << times("a", 161) << false << Gsm7 << 161 << 2 << 145;
    QTest::newRow("153x2") << times("a", 306) << false << Gsm7 << 306 << 2 << 0;
    QTest::newRow("153x2+1") << times("a", 307) << false << Gsm7 << 307 << 3 << 152;
    QTest::newRow("70") << times(QStringLiteral("ş"), 70) << false << Ucs2 << 70 << 1 << 0;
    // 71 UCS-2 units need two parts of 67: 134 − 71 = 63.
    QTest::newRow("71") << times(QStringLiteral("ş"), 71) << false << Ucs2 << 71 << 2 << 63;
    QTest::newRow("67x2") << times(QStringLiteral("ş"), 134) << false << Ucs2 << 134 << 2 << 0;
    QTest::newRow("67x2+1") << times(QStringLiteral("ş"), 135) << false << Ucs2 << 135 << 3 << 66;
    QTest::newRow("shift 155") << QStringLiteral("ş") + times("a", 153) << true << Gsm7Turkish
                               << 155 << 1 << 0;
    // ş (2 units) plus 154 letters is 156, which is over 155, so parts of 149 apply: 298 − 156 =
    // 142.
    QTest::newRow("shift 156") << QStringLiteral("ş") + times("a", 154) << true << Gsm7Turkish
                               << 156 << 2 << 142;
    QTest::newRow("shift 149x2+1")
        << QStringLiteral("ş") + times("a", 297) << true << Gsm7Turkish << 299 << 3 << 148;

    // An escape pair or a surrogate pair is never split between two parts.
    QTest::newRow("euro at a part's end") << times("a", 152) + QStringLiteral("€") + times("a", 152)
                                          << false << Gsm7 << 306 << 3 << 152;
    // The same in UCS-2: 66 ş fill part one, the 2-unit emoji opens part two with 65 ş (67 units),
    // and one ş goes to part three: 67 − 1 = 66.
    QTest::newRow("emoji at a part's end")
        << times(QStringLiteral("ş"), 66) + QStringLiteral("😀") + times(QStringLiteral("ş"), 66)
        << false << Ucs2 << 134 << 3 << 66;
}

void TestSmsParts::counts() {
    QFETCH(QString, text);
    QFETCH(bool, turkishShift);
    QFETCH(SmsEncoding, encoding);
    QFETCH(int, units);
    QFETCH(int, parts);
    QFETCH(int, left);
    // Text and shift flag are the only inputs, and all four results come back in one SmsParts.
    const SmsParts p = countSmsParts(text, turkishShift);
    QCOMPARE(p.encoding, encoding);
    QCOMPARE(p.units, units);
    QCOMPARE(p.parts, parts);
    QCOMPARE(p.left, left);
}

QTEST_GUILESS_MAIN(TestSmsParts)
#include "tst_smsparts.moc"
