#pragma once

#include <QDialog>
#include <optional>

#include "core/TextCatalog.h"

class QLineEdit;

// The access password's texts, the prompt's and the dialog's that sets it.
namespace PasswordTexts {
inline constexpr TextDef kAccessPassword{u"Text.AccessPassword", u"Yetki Şifresi"};
inline constexpr TextDef kGiveUp{u"Text.GiveUp", u"Vazgeç"};
}  // namespace PasswordTexts

// The access password prompt "Şifre Sor".
class PasswordPrompt : public QDialog {
    Q_OBJECT

public:
    explicit PasswordPrompt(QWidget* parent = nullptr);

    QString password() const;

    // Shows the prompt modally, centred on `parent`; the typed text after
    // "Devam", nothing after "Vazgeç" or closing.
    static std::optional<QString> ask(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* EditSifre;
};
