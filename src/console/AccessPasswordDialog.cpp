/*
 * A dialog to set, change or remove the access password. The constructor reads the stored hash
 * once into stored_ and shapes the form from it: the current-password field and the remove button
 * appear only when a hash is set. save and clear both check the current password first, then go
 * through store, which records outcome_ and accepts only when the file was written. fail shows the
 * reason and empties the fields, and editAccessPassword runs the dialog and reports the outcome in
 * the status bar.
 */
#include "console/AccessPasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/AccessPassword.h"
#include "console/MessageBox.h"
#include "console/PasswordPrompt.h"
#include "console/UiTexts.h"
#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/TextCatalog.h"

namespace {
constexpr TextDef kPasswordSaved{u"Text.PasswordSaved", u"Yetki şifresi kaydedildi."};
constexpr TextDef kPasswordCleared{u"Text.PasswordCleared", u"Yetki şifresi kaldırıldı."};

QLineEdit* passwordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(200);
    return edit;
}
}  // namespace

AccessPasswordDialog::AccessPasswordDialog(QString iniPath, QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)) {
    setObjectName(QStringLiteral("FYetkiSifresi"));
    setWindowTitle(PasswordTexts::kAccessPassword.text());
    try {
        stored_ = AccessPassword::stored(iniPath_);
    } catch (const std::exception&) {
        stored_ = QStringLiteral("?");  // an unreadable file: no current password can match
    }
    // isSet is fixed for the dialog's life; a file changed while the dialog is open is not read
    // again.
    const bool isSet = !stored_.isEmpty();

    EditMevcut = passwordEdit(this, "EditMevcut");
    EditYeni = passwordEdit(this, "EditYeni");
    EditTekrar = passwordEdit(this, "EditTekrar");
    LblHata = new QLabel(this);
    LblHata->setObjectName(QStringLiteral("LblHata"));
    // In the skin's text colour (a fixed red reads on no dark skin), set off by weight.
    QFont bold = LblHata->font();
    bold.setBold(true);
    LblHata->setFont(bold);
    LblHata->setWordWrap(true);

    auto* form = new QFormLayout;
    // The current-password field is created either way so the other methods can use it. When no
    // password is set it is hidden, because as a child outside the layout it would still be drawn.
    if (isSet) form->addRow(tx(u"Text.CurrentPasswordCaption", u"&Mevcut Şifre"), EditMevcut);
    EditMevcut->setVisible(isSet);
    form->addRow(tx(u"Text.NewPasswordCaption", u"&Yeni Şifre"), EditYeni);
    form->addRow(tx(u"Text.RepeatPasswordCaption", u"Yeni Şifre (&Tekrar)"), EditTekrar);
    EditMevcut->setAccessibleName(tx(u"Text.CurrentPassword", u"Mevcut Şifre"));
    EditYeni->setAccessibleName(tx(u"Text.NewPassword", u"Yeni Şifre"));
    EditTekrar->setAccessibleName(tx(u"Text.RepeatPassword", u"Yeni Şifre (Tekrar)"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* btnKaydet =
        buttons->addButton(WindowTexts::kSave.text(), QDialogButtonBox::AcceptRole);
    btnKaydet->setObjectName(QStringLiteral("btnKaydet"));
    btnKaydet->setDefault(true);
    connect(btnKaydet, &QPushButton::clicked, this, &AccessPasswordDialog::save);
    if (isSet) {
        QPushButton* btnKaldir = buttons->addButton(tx(u"Text.RemovePassword", u"Şifreyi Kaldır"),
                                                    QDialogButtonBox::DestructiveRole);
        btnKaldir->setObjectName(QStringLiteral("btnKaldir"));
        connect(btnKaldir, &QPushButton::clicked, this, &AccessPasswordDialog::clear);
    }
    QPushButton* btnVazgec =
        buttons->addButton(PasswordTexts::kGiveUp.text(), QDialogButtonBox::RejectRole);
    btnVazgec->setObjectName(QStringLiteral("btnVazgec"));
    connect(btnVazgec, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        isSet ? tx(u"Text.PasswordChangeIntro",
                   u"Tanımlamalar sekmesinin şifresini değiştirin ya da kaldırın.")
              : tx(u"Text.PasswordSetIntro", u"Tanımlamalar sekmesi için bir şifre belirleyin."),
        this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(LblHata);
    layout->addWidget(buttons);
    (isSet ? EditMevcut : EditYeni)->setFocus();
}

bool AccessPasswordDialog::currentIsRight() {
    // With no password set any entry passes, so a first password needs no current one.
    if (stored_.isEmpty()) return true;
    switch (AccessPassword::verify(stored_, EditMevcut->text())) {
        case AccessPassword::Check::Match:
            return true;
        case AccessPassword::Check::Mismatch:
            fail(tx(u"Text.CurrentPasswordWrong", u"Mevcut şifre hatalı."));
            return false;
        // This case and the "?" set for an unreadable file both end below, so no entry passes.
        case AccessPassword::Check::Unreadable:
            break;
    }
    fail(tx(u"Text.PasswordUnreadable",
            u"Kayıtlı şifre okunamıyor; \"Yetki Sifresi Hash\" değerini ayar dosyasında silin."));
    return false;
}

void AccessPasswordDialog::save() {
    // The current password is checked before the new ones, so its error is the one shown.
    if (!currentIsRight()) return;
    // An empty new password is refused here, since removing the password goes through clear
    // instead.
    if (EditYeni->text().isEmpty())
        return fail(tx(u"Text.NewPasswordEmpty", u"Yeni şifre boş olamaz."));
    if (EditYeni->text() != EditTekrar->text())
        return fail(tx(u"Text.PasswordsDiffer", u"Yeni şifre ile tekrarı aynı değil."));
    store(EditYeni->text(), Outcome::Set);
}

void AccessPasswordDialog::clear() {
    // Clearing stores an empty password, which AccessPassword::store writes as an empty value.
    if (currentIsRight()) store(QString(), Outcome::Cleared);
}

void AccessPasswordDialog::store(const QString& password, Outcome outcome) {
    try {
        AccessPassword::store(iniPath_, password);
    } catch (const std::exception& e) {
        // A write failure leaves the dialog open with the reason shown and outcome_ unchanged.
        return fail(tx(u"Text.PasswordNotSaved", u"Şifre kaydedilemedi: %1").arg(errorText(e)));
    }
    // outcome_ is set only after the write succeeded, so editAccessPassword reports nothing for a
    // failed save.
    outcome_ = outcome;
    accept();
}

void AccessPasswordDialog::fail(const QString& text) {
    LblHata->setText(text);
    // Every failure empties all three fields, so the operator types them again.
    for (QLineEdit* edit : {EditMevcut, EditYeni, EditTekrar}) edit->clear();
    (stored_.isEmpty() ? EditYeni : EditMevcut)->setFocus();
}

void editAccessPassword(const QString& iniPath, QWidget* parent) {
    AccessPasswordDialog dialog(iniPath, parent);
    MessageBox::exec(dialog);
    if (dialog.outcome() == AccessPasswordDialog::Outcome::Set)
        OperatorPanel::current().showStatus({kPasswordSaved});
    else if (dialog.outcome() == AccessPasswordDialog::Outcome::Cleared)
        OperatorPanel::current().showStatus({kPasswordCleared});
}
