#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

class QDate;
class QWidget;

// The named looks the operator can choose: Qt's Fusion style with a palette each.
QStringList skinNames();
std::optional<QPalette> skinPalette(const QString& name);
// The palette of progress bars under a skin: a softer bar that the state text reads on.
std::optional<QPalette> skinProgressPalette(const QString& name);
// The colour of rows sent in this cycle, readable on the palette's base and alternate rows.
QColor sentRowColour(const QPalette& palette);
// The skin "Her Gün Yeni Bir Tema" shows on a day.
QString skinOfTheDay(const QDate& day);

// WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

// The skin controller `Skin`: the look of the whole application. It starts on
// "Caramel"; a name it does not know leaves the current skin in place.
class SkinController : public QObject {
    Q_OBJECT

public:
    static constexpr QStringView kDefaultSkin = u"Caramel";

    explicit SkinController(QObject* parent = nullptr);

    const QString& skinName() const { return skinName_; }
    // Applies the skin to the whole application; false for an unknown name.
    bool setSkinName(const QString& name);

signals:
    void skinChanged(const QString& name);

private:
    QString skinName_;
};

// Gives one widget a look of its own, whatever the application's skin.
void applySkinTo(QWidget* widget, const QString& name);

// mnuSkinsChange: applies the text as skin, then writes the name the controller
// reports to "Tema" in "Gorunum".
void mnuSkinsChange(SkinController& skin, const QString& iniPath, const QString& text);
// cbTemaClick: "1" when down after the click, "0" when up, to "Hergun farkli Tema".
void cbTemaClick(const QString& iniPath, bool down);

// The look read back at start: the daily skin while "Hergun farkli Tema" is "1",
// otherwise the skin saved in "Tema" (or the designed one).
struct SavedLook {
    QString skin;
    bool daily = false;
};
SavedLook savedLook(const QString& iniPath, const QDate& today);
