#include "console/Skins.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <array>

#include "settings/Settings.h"

namespace {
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

const SkinLook* findSkin(const QString& name) {
    for (const SkinLook& s : kSkins)
        if (name == QString::fromUtf16(s.name)) return &s;
    return nullptr;
}

QPalette paletteOf(const SkinLook& s) {
    const QColor window(s.window), base(s.base), button(s.button), highlight(s.highlight);
    const QColor text = s.dark ? QColor(0xe8e8e8) : QColor(0x1e1e1e);
    const QColor muted = s.dark ? QColor(0x80848a) : QColor(0x8c8c8c);
    QPalette p(button, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, s.dark ? base.lighter(125) : window.lighter(104));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, highlight.lightness() > 160 ? Qt::black : Qt::white);
    p.setColor(QPalette::Link, s.dark ? highlight.lighter(130) : highlight.darker(120));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

QStyle* fusion() {
    static QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    return style;
}
}  // namespace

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

SkinController::SkinController(QObject* parent) : QObject(parent) {
    setSkinName(kDefaultSkin.toString());
}

bool SkinController::setSkinName(const QString& name) {
    const auto palette = skinPalette(name);
    if (!palette) return false;
    if (QApplication::style()->name() != QStringLiteral("fusion"))
        QApplication::setStyle(QStringLiteral("Fusion"));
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
    writeSetting(iniPath, Keys::Theme, skin.skinName());
}

void cbTemaClick(const QString& iniPath, bool down) {
    writeSetting(iniPath, Keys::DailyTheme, down ? QStringLiteral("1") : QStringLiteral("0"));
}
