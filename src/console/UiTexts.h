#pragma once

#include <QStringList>

#include "core/TextCatalog.h"

class QObject;
class QWidget;

// The window's own texts; those of a part of the window stand beside it.
namespace WindowTexts {
inline constexpr TextDef kPendingOpened{u"Text.PendingOpened",
                                        u"Yeni Eklenen SMS Listesi Açıldı ..."};
inline constexpr TextDef kArchiveOpening{u"Text.ArchiveOpening", u"Arşiv Açılıyor ..."};
inline constexpr TextDef kConfirmClose{u"Text.ConfirmClose",
                                       u"Program kapatılacak ; Emin misiniz ?"};
inline constexpr TextDef kCallWaiting{u"Text.CallWaiting",
                                      u"Kayıt %1 gönderiliyor, yanıt %2 sn'dir bekleniyor"};
inline constexpr TextDef kHotKeyTaken{u"Text.HotKeyTaken",
                                      u"Print Screen tuşu başka bir program tarafından tutuluyor; "
                                      u"pencereyi öne getirme kısayolu çalışmıyor."};
// Captions of the ribbon's commands (keyed there by the commands' names,
// sbHakkinda, LBKapat, SBKaydet) and of dialogs' buttons and titles.
inline constexpr TextDef kAbout{u"Text.About", u"Hakkında"};
inline constexpr TextDef kClose{u"Text.Close", u"Kapat"};
inline constexpr TextDef kSave{u"Text.Save", u"Kaydet"};
}  // namespace WindowTexts

// Shows `def` with %1, %2, ... filled from `args` on a component (its "text"
// property, an action's text) in the chosen language, and keeps the key, the
// Turkish text and the args on it, so a later language change shows it again
// in that language. A text no language changes is ShownText::plain().
void setLocalizedText(QObject* component, const ShownText& text);
void setLocalizedText(QObject* component, const TextDef& def, const QStringList& args = {});
// The same for a widget's tool tip.
void setLocalizedToolTip(QWidget* widget, const ShownText& text);
void setLocalizedToolTip(QWidget* widget, const TextDef& def, const QStringList& args = {});
// Shows every such text under `root` again in the chosen language, and has its
// lists repaint their titles and cells.
void relocalize(QObject* root);
