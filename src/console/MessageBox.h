#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "core/TextCatalog.h"

class QDialog;
class QWidget;

// The boxes' buttons, and the dialogs' that answer the same way.
namespace ButtonTexts {
inline constexpr TextDef kOk{u"Text.Ok", u"Tamam"};
inline constexpr TextDef kYes{u"Text.Yes", u"Evet"};
inline constexpr TextDef kNo{u"Text.No", u"Hayır"};
inline constexpr TextDef kCancel{u"Text.Cancel", u"İptal"};
}  // namespace ButtonTexts

// Every modal box and dialog of the console goes through here, so a test can
// preset the next answer (or answer every box) and nothing ever blocks it.
// Titles and texts come in the chosen language.
class MessageBox {
public:
    enum Button { NoButton = 0, Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
    enum class Kind { Information, Error, Question };

    struct Shown {
        Kind kind;
        QString title;
        QString text;
    };

    static Button information(QWidget* parent, const QString& title, const QString& text);
    static Button error(QWidget* parent, const QString& title, const QString& text);
    // Yes, No and Cancel, Yes the default.
    static Button question(QWidget* parent, const QString& title, const QString& text);
    // A modal dialog; returns QDialog::exec's result, or the dialog hook's.
    static int exec(QDialog& dialog);

    // Tests: the next box returns `answer` without showing; several calls queue.
    static void setNextAnswer(Button answer);
    // Tests: every box without a queued answer returns `answer` (NoButton: show them again).
    static void setAutoAnswer(Button answer);
    // Tests: modal dialogs are handed to this instead of running (it may fill
    // and accept them); empty: they run.
    static void setDialogHook(std::function<int(QDialog&)> hook);
    // Boxes asked for since the last call, answered or shown.
    static QList<Shown> takeShown();
    static void reset();
};

// A question with Yes, No and Cancel, captioned with the application title;
// true only for Yes.
bool ConfirmBox(QWidget* parent, const QString& question);
