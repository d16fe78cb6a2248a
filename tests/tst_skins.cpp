#include <QApplication>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "console/Skins.h"
#include "settings/Settings.h"

class TestSkins : public QObject {
    Q_OBJECT

private slots:
    void choosingASkin_data();
    void choosingASkin();
    void skinTableOffersReadableLooks();
    void restartShowsCaramel();
    void dailyToggleWritesOneOrZero();
    void widgetKeepsItsOwnLook();
};

namespace {
QColor windowColour() { return QApplication::palette().color(QPalette::Window); }

QString theme(const QString& ini) {
    return peekSetting(ini, QStringLiteral("Gorunum"), QStringLiteral("Tema"));
}

// A settings file in a fresh folder.
struct Ini {
    QTemporaryDir dir;
    QString iniPath() const { return dir.filePath(QStringLiteral("Telvora.Ini")); }
};

double luminance(const QColor& c) {
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}
}  // namespace

void TestSkins::choosingASkin_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("applied");
    QTest::newRow("dark skin") << "Graphite"
                               << "Graphite";
    QTest::newRow("light skin") << "LiquidSky"
                                << "LiquidSky";
    QTest::newRow("same skin again") << "Caramel"
                                     << "Caramel";
    QTest::newRow("unknown name keeps the skin") << "Nebula"
                                                 << "Caramel";
    QTest::newRow("name in other case is unknown") << "graphite"
                                                   << "Caramel";
}

void TestSkins::choosingASkin() {
    QFETCH(QString, chosen);
    QFETCH(QString, applied);
    Ini f;
    SkinController skin;
    mnuSkinsChange(skin, f.iniPath(), chosen);
    QCOMPARE(skin.skinName(), applied);
    QCOMPARE(windowColour(), skinPalette(applied)->color(QPalette::Window));
    QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
    QCOMPARE(theme(f.iniPath()), applied);
}

void TestSkins::skinTableOffersReadableLooks() {
    const QStringList names = skinNames();
    QVERIFY(names.size() >= 12);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString required : {"Caramel", "LiquidSky", "Blue"})
        QVERIFY(names.contains(required));
    int dark = 0;
    for (const QString& name : names) {
        const QPalette p = *skinPalette(name);
        const double base = luminance(p.color(QPalette::Base));
        dark += base < 0.5;
        QVERIFY2(std::abs(base - luminance(p.color(QPalette::Text))) > 0.5, qPrintable(name));
        QVERIFY2(std::abs(luminance(p.color(QPalette::Window)) -
                          luminance(p.color(QPalette::WindowText))) > 0.5,
                 qPrintable(name));
    }
    QVERIFY(dark > 0 && dark < names.size());
}

void TestSkins::restartShowsCaramel() {
    Ini f;
    {
        SkinController skin;
        mnuSkinsChange(skin, f.iniPath(), QStringLiteral("Midnight"));
        QCOMPARE(windowColour(), skinPalette(QStringLiteral("Midnight"))->color(QPalette::Window));
    }
    SkinController restarted;
    QCOMPARE(restarted.skinName(), QStringLiteral("Caramel"));
    QCOMPARE(windowColour(), skinPalette(QStringLiteral("Caramel"))->color(QPalette::Window));
    QCOMPARE(theme(f.iniPath()), QStringLiteral("Midnight"));  // written, never read back
}

void TestSkins::dailyToggleWritesOneOrZero() {
    Ini f;
    const auto daily = [&] {
        return peekSetting(f.iniPath(), QStringLiteral("Gorunum"),
                           QStringLiteral("Hergun farkli Tema"));
    };
    cbTemaClick(f.iniPath(), false);
    QCOMPARE(daily(), QStringLiteral("0"));
    cbTemaClick(f.iniPath(), true);
    QCOMPARE(daily(), QStringLiteral("1"));
}

void TestSkins::widgetKeepsItsOwnLook() {
    SkinController skin;
    QWidget tabs;
    applySkinTo(&tabs, QStringLiteral("LiquidSky"));
    skin.setSkinName(QStringLiteral("Coffee"));
    QCOMPARE(tabs.palette().color(QPalette::Window),
             skinPalette(QStringLiteral("LiquidSky"))->color(QPalette::Window));
    QCOMPARE(tabs.style()->name(), QStringLiteral("fusion"));
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
