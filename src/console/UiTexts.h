#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "core/TextCatalog.h"

class QObject;
class QWidget;

// Texts the program sets while it runs (the engine's states and status texts,
// the window's own), each under a key of the language files' "Dictionary".
// The Turkish text may hold %1, %2, ... for the parts that vary.
struct UiText {
    QString key;
    QString turkish;
    // A short word is translated only where it is the whole text (a button's
    // caption), never inside another text.
    bool whole = false;
};
const std::vector<UiText>& uiTexts();

// The window's own texts that it shows through the table above.
namespace WindowTexts {
inline constexpr TextDef kIntervalAtStart{u"Text.IntervalAtStart", u"Süre : %1 sn"};
inline constexpr TextDef kPendingOpened{u"Text.PendingOpened",
                                        u"Yeni Eklenen SMS Listesi Açıldı ..."};
inline constexpr TextDef kArchiveOpening{u"Text.ArchiveOpening", u"Arşiv Açılıyor ..."};
inline constexpr TextDef kConfirmClose{u"Text.ConfirmClose",
                                       u"Program kapatılacak ; Emin misiniz ?"};
inline constexpr TextDef kCallWaiting{u"Text.CallWaiting",
                                      u"Kayıt %1 gönderiliyor, yanıt %2 sn'dir bekleniyor"};
}  // namespace WindowTexts
// The text of a key of the table in the chosen language.
QString uiText(const QString& key);

// The chosen language's texts; empty: Turkish.
namespace UiLanguage {
// Keys in any letter case.
void set(const QHash<QString, QString>& dictionary);
void clear();
bool isTurkish();
// The text of `key` in the chosen language, `turkish` when it has none.
QString text(const QString& key, const QString& turkish);
// A text as shown: every known Turkish text in it, the varying parts kept, in
// the chosen language.
QString localize(const QString& shown);
}  // namespace UiLanguage

// Shows `turkish` on a component (its "text" property, an action's text) in the
// chosen language and keeps the Turkish text, so a later language change shows
// it again in that language.
void setLocalizedText(QObject* component, const QString& turkish);
// The same for a widget's tool tip.
void setLocalizedToolTip(QWidget* widget, const QString& turkish);
// Shows every such text under `root` again in the chosen language, and has its
// lists repaint their titles and cells.
void relocalize(QObject* root);
