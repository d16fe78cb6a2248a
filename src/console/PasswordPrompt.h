#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;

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
