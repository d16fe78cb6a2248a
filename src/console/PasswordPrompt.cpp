/*
 * Builds the access password dialog from three stacked panels: a caption, a masked password field,
 * and a row with the cancel and continue buttons, all at fixed sizes. ask runs the dialog modally
 * through MessageBox::exec and hands back the typed text only when it was accepted. showEvent
 * centres the dialog on its parent's window and puts the focus in the field so typing can start at
 * once.
 */
#include "console/PasswordPrompt.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/MessageBox.h"
#include "core/TextCatalog.h"

namespace {
QFont pixelFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

// A height of zero or less leaves the panel's height free; the field's panel uses that.
QFrame* panel(QWidget* parent, const char* name, int height = -1) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    if (height > 0) frame->setFixedHeight(height);
    return frame;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(109, 33);
    // Focusing a button does not make it answer Enter; only btnok, made the default below, does.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

PasswordPrompt::PasswordPrompt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSifreSor"));
    setWindowTitle(tx(u"Text.PromptTitle", u"Şifre Sor"));
    setFixedSize(344, 159);

    QFrame* Panel1 = panel(this, "Panel1", 41);
    auto* caption =
        new QLabel(tx(u"Text.PromptCaption", u"Lütfen Yetki Şifresini Giriniz"), Panel1);
    caption->setFont(pixelFont(16));
    caption->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(Panel1))->addWidget(caption);

    QFrame* Panel3 = panel(this, "Panel3");
    EditSifre = new QLineEdit(Panel3);
    EditSifre->setObjectName(QStringLiteral("EditSifre"));
    EditSifre->setAccessibleName(PasswordTexts::kAccessPassword.text());
    EditSifre->setFixedWidth(201);
    EditSifre->setFont(pixelFont(16));
    EditSifre->setEchoMode(QLineEdit::Password);
    EditSifre->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
    (new QVBoxLayout(Panel3))->addWidget(EditSifre, 0, Qt::AlignCenter);

    QFrame* Panel2 = panel(this, "Panel2", 57);
    QPushButton* btncancel = button(Panel2, "btncancel", PasswordTexts::kGiveUp.text());
    QPushButton* btnok = button(Panel2, "btnok", tx(u"Text.GoOn", u"Devam"));
    // Enter in the password field accepts the dialog through this default button.
    btnok->setDefault(true);
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->addWidget(btncancel);
    buttons->addStretch();
    buttons->addWidget(btnok);
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    // Stretch 1 gives the field's panel what the fixed panels leave: 159 minus 41 minus 57 is 61
    // pixels.
    layout->addWidget(Panel3, 1);
    layout->addWidget(Panel2);
}

QString PasswordPrompt::password() const { return EditSifre->text(); }

void PasswordPrompt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget()) {
        // The parent's top-level window frame, so the dialog centres on the whole window. With its
        // centre at (500, 400) and the dialog's rect centre at (171, 79), the dialog's corner goes
        // to (329, 321).
        const QRect area = parentWidget()->window()->frameGeometry();
        move(area.center() - rect().center());
    }
    // Set after the base showEvent, once the dialog is showing.
    EditSifre->setFocus();
}

std::optional<QString> PasswordPrompt::ask(QWidget* parent) {
    // Lives on the stack, so the password is read before the function returns and the dialog is
    // destroyed.
    PasswordPrompt prompt(parent);
    if (MessageBox::exec(prompt) != QDialog::Accepted) return std::nullopt;
    // An accepted empty field gives an empty string, not nullopt.
    return prompt.password();
}
