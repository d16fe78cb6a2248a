#include "console/AboutDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/ConnectionEditor.h"
#include "console/MessageBox.h"
#include "console/UiTexts.h"
#include "settings/AppSettings.h"

QString telvoraVersion() { return QStringLiteral(TELVORA_VERSION); }

AboutDialog::AboutDialog(const AppSettings& settings, const QString& languageFile, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FHakkinda"));
    setWindowTitle(uiText(QStringLiteral("Text.About")));
    rows_ = {
        {uiText(QStringLiteral("Text.AboutVersion")),
         QStringLiteral("Telvora ") + telvoraVersion()},
        {uiText(QStringLiteral("Text.AboutSettings")), settings.iniPath},
        {uiText(QStringLiteral("Text.AboutDatabase")), maskPasswords(settings.connectionString)},
        {uiText(QStringLiteral("Text.AboutLanguage")),
         languageFile.isEmpty() ? uiText(QStringLiteral("Text.AboutTurkish")) : languageFile},
        {uiText(QStringLiteral("Text.AboutLog")), uiText(QStringLiteral("Text.AboutLogTarget"))},
    };
    auto* form = new QFormLayout;
    for (const auto& [caption, value] : rows_) {
        auto* text = new QLabel(value, this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // Selectable, so a path can be copied, also with the keyboard.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A screen reader reads a label by its name: the caption and the value both.
        text->setAccessibleName(caption + QStringLiteral(": ") + value);
        text->setAccessibleDescription(value);
        text->setFocusPolicy(Qt::StrongFocus);
        auto* label = new QLabel(caption + u':', this);
        label->setBuddy(text);
        form->addRow(label, text);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(uiText(QStringLiteral("Text.Close")), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnKapat"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(480);
}

void showAbout(const AppSettings& settings, const QString& languageFile, QWidget* parent) {
    AboutDialog dialog(settings, languageFile, parent);
    MessageBox::exec(dialog);
}
