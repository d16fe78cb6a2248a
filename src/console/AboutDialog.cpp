/*
 * Builds the about dialog as a form of read-only rows. The constructor fills rows_ with caption
 * and value pairs, then makes one selectable label per row, with its caption label as buddy.
 * showAbout shows the dialog modally through MessageBox::exec, and rows() exposes the same pairs.
 */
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

namespace {
// The rows' captions, and where no language file is chosen.
constexpr TextDef kVersion{u"Text.AboutVersion", u"Sürüm"};
constexpr TextDef kSettings{u"Text.AboutSettings", u"Ayar dosyası"};
constexpr TextDef kDatabase{u"Text.AboutDatabase", u"Veritabanı"};
constexpr TextDef kLanguage{u"Text.AboutLanguage", u"Dil dosyası"};
constexpr TextDef kTurkish{u"Text.AboutTurkish", u"yok (Türkçe, yerleşik)"};
constexpr TextDef kLog{u"Text.AboutLog", u"Günlük"};
constexpr TextDef kLogTarget{u"Text.AboutLogTarget",
                             u"günlük dosyası yok: mesaj paneli ve durum çubuğu; pencerede de "
                             u"başsız kipte de standart çıktı, systemd altında sistem günlüğü "
                             u"(journalctl -u telvora)"};
}  // namespace

// The version is fixed at build time by the TELVORA_VERSION macro.
QString telvoraVersion() { return QStringLiteral(TELVORA_VERSION); }

AboutDialog::AboutDialog(const AppSettings& settings, const QString& languageFile, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FHakkinda"));
    setWindowTitle(WindowTexts::kAbout.text());
    // The database row passes the connection string through maskPasswords, and an empty language
    // file path shows the built-in default text instead.
    rows_ = {
        {kVersion.text(), QStringLiteral("Telvora ") + telvoraVersion()},
        {kSettings.text(), settings.iniPath},
        {kDatabase.text(), maskPasswords(settings.connectionString)},
        {kLanguage.text(), languageFile.isEmpty() ? kTurkish.text() : languageFile},
        {kLog.text(), kLogTarget.text()},
    };
    auto* form = new QFormLayout;
    for (const auto& [caption, value] : rows_) {
        auto* text = new QLabel(value, this);
        // Plain text, so a path or connection string that contains markup characters is shown as
        // written.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // Selectable, so a path can be copied, also with the keyboard.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A screen reader reads a label by its name: the caption and the value both.
        text->setAccessibleName(caption + QStringLiteral(": ") + value);
        text->setAccessibleDescription(value);
        // StrongFocus lets keyboard users tab to each value, which a QLabel does not get by
        // default.
        text->setFocusPolicy(Qt::StrongFocus);
        auto* label = new QLabel(caption + u':', this);
        // The buddy makes a mnemonic in the caption move focus to its value.
        label->setBuddy(text);
        form->addRow(label, text);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(WindowTexts::kClose.text(), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnKapat"));
    // The default button, so Enter closes the dialog.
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
