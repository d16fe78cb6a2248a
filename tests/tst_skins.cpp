/*
 * Tests the skins: names and palettes from a fixed table, and SkinController applying a skin to
 * the whole application or to one widget. It also covers the Gorunum section of the settings file,
 * which stores the theme and a daily-rotation flag, and whether every palette's text is readable
 * by contrast ratio. mnuSkinsChange and cbTemaClick write the choice to an ini in a fresh
 * temporary folder, and savedLook reads it back for a given day. QTEST_MAIN provides the
 * QApplication that palettes, styles and widgets need.
 */
#include <QApplication>
#include <QDate>
#include <QListView>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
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
    void everyTextReads_data();
    void everyTextReads();
    void itemViewsFollowTheSkin();
    void lookIsReadBack_data();
    void lookIsReadBack();
    void dailyToggleWritesOneOrZero();
    void widgetKeepsItsOwnLook();
};

namespace {
// Reads the application-wide palette, which a skin change replaces.
QColor windowColour() { return QApplication::palette().color(QPalette::Window); }

QString theme(const QString& ini) {
    return peekSetting(ini, QStringLiteral("Gorunum"), QStringLiteral("Tema"));
}

// A settings file in a fresh folder.
struct Ini {
    QTemporaryDir dir;
    QString iniPath() const { return dir.filePath(QStringLiteral("Telvora.Ini")); }
};

// Weights the channels without gamma linearisation, which is enough to sort skins into dark and
// light at 0.5: white gives 1.0, black gives 0.
double luminance(const QColor& c) {
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}
}  // namespace

// SkinController starts on Caramel. An unknown name, including a known name in another case,
// leaves Caramel in place, and Caramel is what gets written to the file.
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
    // Sets the application palette and the fusion style, and saves the applied name, not the
    // chosen one, under Gorunum/Tema.
    mnuSkinsChange(skin, f.iniPath(), chosen);
    QCOMPARE(skin.skinName(), applied);
    QCOMPARE(windowColour(), skinPalette(applied)->color(QPalette::Window));
    QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
    QCOMPARE(theme(f.iniPath()), applied);
}

// Requires at least 12 distinct names, three of them named here, and a mix of looks: at least one
// dark Base (luminance below 0.5) and at least one light Base.
void TestSkins::skinTableOffersReadableLooks() {
    const QStringList names = skinNames();
    QVERIFY(names.size() >= 12);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString required : {"Caramel", "LiquidSky", "Blue"})
        QVERIFY(names.contains(required));
    int dark = 0;
    for (const QString& name : names)
        dark += luminance(skinPalette(name)->color(QPalette::Base)) < 0.5;
    QVERIFY(dark > 0 && dark < names.size());
}

void TestSkins::everyTextReads_data() {
    QTest::addColumn<QString>("skin");
    // One row per skin, so a skin added to the table is checked automatically.
    for (const QString& name : skinNames()) QTest::newRow(qPrintable(name)) << name;
}

// Every text a skin draws, on every background it is drawn on, at WCAG AA (4.5:1).
void TestSkins::everyTextReads() {
    QFETCH(QString, skin);
    using P = QPalette;
    const QPalette p = *skinPalette(skin);
    // The progress bar has a palette of its own, so its state text is checked against it.
    const QPalette bar = *skinProgressPalette(skin);
    struct Pair {
        const char* what;
        QColor text;
        QColor ground;
    };
    QList<Pair> pairs = {
        {"window text", p.color(P::WindowText), p.color(P::Window)},
        {"cell text", p.color(P::Text), p.color(P::Base)},
        {"alternate row", p.color(P::Text), p.color(P::AlternateBase)},
        {"button text", p.color(P::ButtonText), p.color(P::Button)},
        {"selected row", p.color(P::HighlightedText), p.color(P::Highlight)},
        {"tool tip", p.color(P::ToolTipText), p.color(P::ToolTipBase)},
        {"placeholder", p.color(P::PlaceholderText), p.color(P::Base)},
        {"link", p.color(P::Link), p.color(P::Base)},
        {"sent row", sentRowColour(p), p.color(P::Base)},
        {"sent alternate row", sentRowColour(p), p.color(P::AlternateBase)},
        {"state text on the busy bar", bar.color(P::WindowText), bar.color(P::Highlight)},
        {"state text beside the bar", bar.color(P::WindowText), bar.color(P::Window)},
    };
    // Disabled text must read on each of the three backgrounds it can appear on.
    for (const P::ColorRole ground : {P::Window, P::Base, P::Button})
        pairs.append({"disabled text", p.color(P::Disabled, P::WindowText), p.color(ground)});
    for (const Pair& pair : pairs) {
        const double ratio = contrastRatio(pair.text, pair.ground);
        // On failure, the message gives the pair, both colours as hex names and the ratio to two
        // decimals.
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                .arg(QLatin1String(pair.what), pair.text.name(), pair.ground.name())
                                .arg(ratio, 0, 'f', 2)));
    }
}

void TestSkins::itemViewsFollowTheSkin() {
    SkinController skin;
    // Inside a window, as the message grid and the message pane are.
    QWidget window;
    // Created with new and owned by the window, which deletes them along with itself.
    auto& grid = *new QTableView(&window);
    auto& pane = *new QListView(&window);
    auto& bar = *new QProgressBar(&window);
    // Changing skin three times checks that every change reaches the child views, not only the
    // first one.
    for (const QString name : {"Midnight", "HighContrast", "Caramel"}) {
        skin.setSkinName(name);
        const QPalette p = *skinPalette(name);
        for (QWidget* view : {static_cast<QWidget*>(&grid), static_cast<QWidget*>(&pane)}) {
            for (const auto role : {QPalette::Base, QPalette::AlternateBase, QPalette::Text,
                                    QPalette::Highlight, QPalette::HighlightedText})
                QVERIFY2(
                    view->palette().color(role) == p.color(role),
                    qPrintable(QStringLiteral("%1 %2 role %3: %4, skin %5")
                                   .arg(name, view->metaObject()->className())
                                   .arg(int(role))
                                   .arg(view->palette().color(role).name(), p.color(role).name())));
        }
        QCOMPARE(bar.palette().color(QPalette::Highlight),
                 skinProgressPalette(name)->color(QPalette::Highlight));
    }
}

void TestSkins::lookIsReadBack_data() {
    // The daily row's expected skin comes from skinOfTheDay for the same day that the test passes
    // to savedLook.
    QTest::addColumn<QString>("saved");  // empty: nothing written
    QTest::addColumn<QString>("daily");
    QTest::addColumn<QString>("skin");
    QTest::addColumn<bool>("dailyOn");
    const QDate day(2026, 12, 16);
    QTest::newRow("nothing saved: the designed skin") << ""
                                                      << ""
                                                      << "Caramel" << false;
    QTest::newRow("saved skin") << "Midnight"
                                << "0"
                                << "Midnight" << false;
    QTest::newRow("unknown saved name") << "Nebula"
                                        << "0"
                                        << "Caramel" << false;
    QTest::newRow("daily skin wins") << "Midnight"
                                     << "1" << skinOfTheDay(day) << true;
}

void TestSkins::lookIsReadBack() {
    QFETCH(QString, saved);
    QFETCH(QString, daily);
    QFETCH(QString, skin);
    QFETCH(bool, dailyOn);
    Ini f;
    // Rows with an empty saved name never write the file, which tests the default when nothing is
    // stored.
    if (!saved.isEmpty()) {
        SkinController controller;
        mnuSkinsChange(controller, f.iniPath(), saved);
        cbTemaClick(f.iniPath(), daily == "1");
    }
    const SavedLook look = savedLook(f.iniPath(), QDate(2026, 12, 16));
    QCOMPARE(look.skin, skin);
    QCOMPARE(look.daily, dailyOn);
    // A different skin on the next day, and every skin in turn.
    QSet<QString> week;
    // skinOfTheDay over as many days in a row as there are skins must return that many different
    // names, so the rotation goes through the whole table.
    for (int d = 0; d < skinNames().size(); ++d) week << skinOfTheDay(QDate(2026, 1, 1).addDays(d));
    QCOMPARE(week.size(), skinNames().size());
}

// cbTemaClick stores the flag under Gorunum as the text "0" or "1".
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
    // applySkinTo gives this widget a palette and style of its own; the later change of the
    // application skin to Coffee must leave it on LiquidSky.
    applySkinTo(&tabs, QStringLiteral("LiquidSky"));
    skin.setSkinName(QStringLiteral("Coffee"));
    QCOMPARE(tabs.palette().color(QPalette::Window),
             skinPalette(QStringLiteral("LiquidSky"))->color(QPalette::Window));
    QCOMPARE(tabs.style()->name(), QStringLiteral("fusion"));
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
