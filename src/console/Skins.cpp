/*
 * Keeps a fixed table of named skins and turns each into a palette for the Fusion style, moving
 * text, dimmed text, selection and link colours until they meet a WCAG contrast ratio on the
 * skin's backgrounds. SkinController applies a palette to the whole application and remembers the
 * name; applySkinTo gives one widget a skin instead. The menu and check box handlers write the
 * choice to the settings file, and savedLook reads it back at start, picking a skin from the date
 * while the daily option is on.
 */
#include "console/Skins.h"

#include <QApplication>
#include <QDate>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <array>
#include <cmath>

#include "settings/Settings.h"

namespace {
// One table row: the colours a palette is built from, and whether texts are light and move towards
// white.
struct SkinLook {
    const char16_t* name;
    QRgb window;
    QRgb base;
    QRgb button;
    QRgb highlight;
    bool dark;
};

// Light looks first, then dark ones; text colours follow from `dark`.
constexpr std::array<SkinLook, 16> kSkins = {{
    {u"Caramel", 0xf3e6d3, 0xfffaf2, 0xe9d3b4, 0xb5742f, false},
    {u"LiquidSky", 0xe4eef9, 0xffffff, 0xcfe0f4, 0x3b7dd8, false},
    {u"Blue", 0xdbe6f4, 0xffffff, 0xc5d7ee, 0x2f5f9e, false},
    {u"Silver", 0xebebeb, 0xffffff, 0xdadada, 0x6b7b8c, false},
    {u"Lilac", 0xeee6f3, 0xfdfaff, 0xdccbe8, 0x7d4fa0, false},
    {u"Pumpkin", 0xfbe8d5, 0xfffaf5, 0xf5cfa3, 0xd8661c, false},
    {u"Springtime", 0xe8f3e0, 0xfbfff8, 0xcfe6bf, 0x4c9a2a, false},
    {u"Sand", 0xf1ead9, 0xfffdf6, 0xe2d6b8, 0x9c7a3c, false},
    {u"Mint", 0xe1f3ee, 0xf9fffd, 0xc4e8dd, 0x25967a, false},
    {u"Rose", 0xf7e4e8, 0xfffafb, 0xefc9d1, 0xb83b5e, false},
    {u"Graphite", 0x3a3d41, 0x2a2c2f, 0x474b50, 0x5d8fd6, true},
    {u"Midnight", 0x1f2633, 0x161b24, 0x2b3546, 0x4f86c6, true},
    {u"Coffee", 0x3b2f2a, 0x2b221e, 0x4a3b34, 0xc08a4d, true},
    {u"Forest", 0x27332b, 0x1c251f, 0x33443a, 0x5fae6e, true},
    {u"Plum", 0x33283a, 0x251d2a, 0x43354b, 0xb57ad0, true},
    {u"HighContrast", 0x000000, 0x000000, 0x1a1a1a, 0xffd400, true},
}};

// Every text of a skin reads at AA level; a little above it, so rounding never drops below.
constexpr double kMinContrast = 4.6;

const SkinLook* findSkin(const QString& name) {
    // Exact, case-sensitive match; nullptr for any name not in the table.
    for (const SkinLook& s : kSkins)
        if (name == QString::fromUtf16(s.name)) return &s;
    return nullptr;
}

// WCAG relative luminance: each sRGB channel in 0..1 is linearised, then weighted, giving 0 for
// black and 1 for white.
double channel(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Linear blend per channel: t = 0 gives a, t = 1 gives b, 0.5 the midpoint.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

double worstContrast(const QColor& fg, const QList<QColor>& backgrounds) {
    // Starts at the largest possible ratio, so an empty list yields 21.
    double worst = 21;
    for (const QColor& bg : backgrounds) worst = std::min(worst, contrastRatio(fg, bg));
    return worst;
}

// Moves `colour` towards `target` until it reads on every background.
QColor readable(const QColor& colour, const QList<QColor>& backgrounds, const QColor& target) {
    // Tries 21 blends in 5% steps and returns the first that reaches kMinContrast on all
    // backgrounds; step 0 is the colour itself, so a readable colour comes back unchanged. If
    // every step fails, the target is returned as it is.
    for (int step = 0; step <= 20; ++step) {
        const QColor c = mix(colour, target, step / 20.0);
        if (worstContrast(c, backgrounds) >= kMinContrast) return c;
    }
    return target;
}

QPalette paletteOf(const SkinLook& s) {
    const QColor window(s.window), base(s.base), button(s.button);
    const QColor ink = s.dark ? Qt::white : Qt::black;
    const QColor alternate = s.dark ? base.lighter(125) : window.lighter(104);
    const QList<QColor> grounds{window, base, button, alternate};
    // Text starts from a softer shade and is pushed towards pure ink only as far as the four
    // grounds need.
    const QColor text = readable(s.dark ? QColor(0xe8e8e8) : QColor(0x1e1e1e), grounds, ink);
    // Dimmed texts (placeholders, disabled commands) still read at AA level.
    const QColor muted = readable(mix(text, window, 0.5), grounds, ink);
    // The selection: black or white text, whichever reads better, the colour
    // moved away from it until the pair reads.
    QColor highlight(s.highlight);
    const bool blackOnHighlight =
        contrastRatio(Qt::black, highlight) > contrastRatio(Qt::white, highlight);
    const QColor selectedText = blackOnHighlight ? Qt::black : Qt::white;
    // Moved towards the opposite of the selected text, widening the gap; with black text the
    // highlight lightens towards white.
    highlight = readable(highlight, {selectedText}, blackOnHighlight ? Qt::white : Qt::black);

    QPalette p(button, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::Button, button);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::ToolTipText, QPalette::BrightText})
        p.setColor(role, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, selectedText);
    // Links start from the adjusted highlight but must read on the ordinary backgrounds, not on
    // the selection.
    p.setColor(QPalette::Link, readable(highlight, grounds, ink));
    p.setColor(QPalette::LinkVisited, p.color(QPalette::Link));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

QPalette progressPaletteOf(const QPalette& skin) {
    QPalette p = skin;
    const QColor window = skin.color(QPalette::Window);
    const QColor text = skin.color(QPalette::WindowText);
    // The busy bar is a tint of the selection colour that the state text reads on.
    QColor chunk = mix(window, skin.color(QPalette::Highlight), 0.45);
    // Pulled back towards the window colour until the window text reads on the bar.
    chunk = readable(chunk, {text}, window);
    p.setColor(QPalette::Highlight, chunk);
    p.setColor(QPalette::HighlightedText, text);
    return p;
}

// Widget classes the platform theme may give palettes of their own; the skin
// replaces them, so item views (grids, the message pane) follow the skin too.
constexpr const char* kThemedClasses[] = {
    "QAbstractItemView", "QHeaderView",  "QTabBar",          "QMenu",      "QMenuBar",
    "QLineEdit",         "QTextEdit",    "QPlainTextEdit",   "QLabel",     "QAbstractButton",
    "QToolButton",       "QCheckBox",    "QRadioButton",     "QGroupBox",  "QComboBox",
    "QMessageBoxLabel",  "QTextControl", "QAbstractSpinBox", "QStatusBar", "QToolTip",
};

QStyle* fusion() {
    // Created once, on the first call, and shared by every widget skinned through applySkinTo.
    static QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    return style;
}
}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // Symmetric; equal colours give 1, black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList skinNames() {
    QStringList names;
    for (const SkinLook& s : kSkins) names << QString::fromUtf16(s.name);
    return names;
}

std::optional<QPalette> skinPalette(const QString& name) {
    const SkinLook* s = findSkin(name);
    if (!s) return std::nullopt;
    return paletteOf(*s);
}

std::optional<QPalette> skinProgressPalette(const QString& name) {
    const auto palette = skinPalette(name);
    if (!palette) return std::nullopt;
    return progressPaletteOf(*palette);
}

QColor sentRowColour(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    // A base under luminance 0.2 counts as dark and takes the lighter start moved towards white;
    // others the darker one moved towards black.
    const bool dark = luminance(base) < 0.2;
    return readable(dark ? QColor(0x7ad38f) : QColor(0x1b7f3b),
                    {base, palette.color(QPalette::AlternateBase)}, dark ? Qt::white : Qt::black);
}

QString skinOfTheDay(const QDate& day) {
    const QStringList names = skinNames();
    // Consecutive days step through the table in order, wrapping after the last skin.
    return names[int(day.toJulianDay() % names.size())];
}

SkinController::SkinController(QObject* parent) : QObject(parent) {
    // Constructing the controller already restyles the whole application with the default skin.
    setSkinName(kDefaultSkin.toString());
}

bool SkinController::setSkinName(const QString& name) {
    const auto palette = skinPalette(name);
    // An unknown name returns before anything changes: style, palettes and skinName_ stay and no
    // signal is sent.
    if (!palette) return false;
    if (QApplication::style()->name() != QStringLiteral("fusion"))
        QApplication::setStyle(QStringLiteral("Fusion"));
    // The classes' palettes first: the application's change, last, makes every
    // widget (windows included) take its palette again.
    for (const char* widgetClass : kThemedClasses) QApplication::setPalette(*palette, widgetClass);
    // Progress bars get their softer palette after the shared classes and before the application
    // palette.
    QApplication::setPalette(progressPaletteOf(*palette), "QProgressBar");
    QApplication::setPalette(*palette);
    skinName_ = name;
    emit skinChanged(name);
    return true;
}

void applySkinTo(QWidget* widget, const QString& name) {
    const auto palette = skinPalette(name);
    if (!palette) return;
    widget->setStyle(fusion());
    widget->setPalette(*palette);
}

void mnuSkinsChange(SkinController& skin, const QString& iniPath, const QString& text) {
    skin.setSkinName(text);
    // Writes the controller's name, not the text, so an unknown text saves the previous skin
    // again.
    writeSetting(iniPath, Keys::Theme, skin.skinName());
}

void cbTemaClick(const QString& iniPath, bool down) {
    writeSetting(iniPath, Keys::DailyTheme, down ? QStringLiteral("1") : QStringLiteral("0"));
}

SavedLook savedLook(const QString& iniPath, const QDate& today) {
    SavedLook look;
    look.daily = peekSetting(iniPath, Keys::DailyTheme.section.toString(),
                             Keys::DailyTheme.key.toString()) == u"1";
    const QString saved =
        peekSetting(iniPath, Keys::Theme.section.toString(), Keys::Theme.key.toString());
    // The daily flag wins over a saved name; a saved name that matches no skin falls back to the
    // default.
    look.skin = look.daily        ? skinOfTheDay(today)
                : findSkin(saved) ? saved
                                  : SkinController::kDefaultSkin.toString();
    return look;
}
