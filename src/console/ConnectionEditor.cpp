/*
 * Builds a connection string from a kind chosen in a combo box and the fields on that kind's page.
 * It shows the string with passwords masked, can open a trial connection with it, and writes it to
 * the settings after OK. Every field's textChanged and every change of kind call refresh, which
 * redraws the preview and clears the last trial result. Fields are read back by object name, so
 * each name is used only once in the dialog. apply checks result(), so it belongs after the dialog
 * has closed.
 */
#include "console/ConnectionEditor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "console/MessageBox.h"
#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"
#include "store/ConnectionString.h"
#include "store/Database.h"

namespace {
// A value with a separator in it goes between double quotes.
QString value(const QString& v) { return v.contains(u';') ? u'"' + v + u'"' : v; }

// The folder of the settings file. The file dialog starts there, and translateConnectionString
// gets it as the base directory.
QString baseDirOf(const AppSettings& s) { return QFileInfo(s.iniPath).absolutePath(); }
}  // namespace

QString maskPasswords(const QString& connectionString) {
    // Group 1 keeps the key, password or pwd in any letter case, found at the start or after a
    // semicolon, together with its equals sign. The value is a double-quoted text, a braced text
    // or everything up to the next semicolon, and it becomes four asterisks. Example:
    // Server=s;Password="a;b";User ID=u gives Server=s;Password=****;User ID=u.
    static const QRegularExpression password(
        QStringLiteral("((?:^|;)\\s*(?:password|pwd)\\s*=)(\"[^\"]*\"|\\{[^}]*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = connectionString;
    return masked.replace(password, QStringLiteral("\\1****"));
}

ConnectionEditor::ConnectionEditor(AppSettings& settings, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      kind_(new QComboBox(this)),
      pages_(new QStackedWidget(this)),
      preview_(new QLabel(this)),
      result_(new QLabel(this)) {
    setObjectName(QStringLiteral("ConnectionEditor"));
    setWindowTitle(kConnectionTitle.text());
    auto* layout = new QVBoxLayout(this);
    kind_->setObjectName(QStringLiteral("kind"));
    const QString kind = tx(u"Text.ConnectionKind", u"Bağlantı türü");
    kind_->setAccessibleName(kind);
    kind_->view()->setAccessibleName(kind);
    // The items stand in the order of Kind, and the pages are added below in the same order. The
    // combo's current index therefore serves both as the Kind in connectionString and as the page
    // index.
    kind_->addItems({tx(u"Text.ConnectionSqlite", u"Gömülü SQLite dosyası"),
                     QStringLiteral("SQL Server"), tx(u"Text.ConnectionOdbc", u"ODBC veri kaynağı"),
                     tx(u"Text.ConnectionFree", u"Serbest metin")});
    layout->addWidget(kind_);
    layout->addWidget(pages_);

    auto* sqlite = new QWidget(pages_);
    QLineEdit* file =
        addField(sqlite, QStringLiteral("file"), tx(u"Text.ConnectionFile", u"Dosya"));
    auto* browse = new QToolButton(sqlite);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(tx(u"Text.ConnectionChooseFile", u"Dosya seç"));
    browse->setAccessibleName(browse->toolTip());
    // addField has already made this page's form layout, so the cast finds it. The button gets an
    // unlabelled row under the file field.
    static_cast<QFormLayout*>(sqlite->layout())->addRow(QString(), browse);
    connect(browse, &QToolButton::clicked, this, [this, file] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, tx(u"Text.ConnectionSqliteFile", u"SQLite dosyası"), baseDirOf(settings_),
            tx(u"Text.ConnectionSqliteFilter", u"SQLite (*.db *.sqlite *.sqlite3);;Tümü (*)"));
        if (!chosen.isEmpty()) file->setText(chosen);
    });
    auto* server = new QWidget(pages_);
    addField(server, QStringLiteral("server"), tx(u"Text.ConnectionServer", u"Sunucu"));
    addField(server, QStringLiteral("port"), tx(u"Text.ConnectionPort", u"Port veya örnek adı"));
    addField(server, QStringLiteral("database"), tx(u"Text.ConnectionDatabase", u"Veritabanı"));
    addField(server, QStringLiteral("user"), tx(u"Text.ConnectionUser", u"Kullanıcı"));
    addField(server, QStringLiteral("password"), tx(u"Text.ConnectionPassword", u"Şifre"))
        ->setEchoMode(QLineEdit::Password);
    auto* odbc = new QWidget(pages_);
    addField(odbc, QStringLiteral("dsn"), tx(u"Text.ConnectionDsn", u"Veri kaynağı adı"));
    auto* free = new QWidget(pages_);
    addField(free, QStringLiteral("text"), tx(u"Text.ConnectionString", u"Bağlantı dizesi"));
    for (QWidget* page : {sqlite, server, odbc, free}) pages_->addWidget(page);
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        refresh();
    });

    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(preview_);
    auto* trial = new QPushButton(tx(u"Text.ConnectionTry", u"Bağlantıyı Sına"), this);
    trial->setObjectName(QStringLiteral("btnSina"));
    connect(trial, &QPushButton::clicked, this, &ConnectionEditor::tryConnection);
    layout->addWidget(trial, 0, Qt::AlignLeft);
    result_->setObjectName(QStringLiteral("trialResult"));
    result_->setWordWrap(true);
    layout->addWidget(result_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(ButtonTexts::kOk.text());
    buttons->button(QDialogButtonBox::Cancel)->setText(ButtonTexts::kCancel.text());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 0);
    refresh();
}

// The first field of a page creates its form layout, and later calls find that layout on the page.
// Every field refreshes the preview at each keystroke.
QLineEdit* ConnectionEditor::addField(QWidget* page, const QString& name, const QString& label) {
    auto* form = static_cast<QFormLayout*>(page->layout());
    if (!form) form = new QFormLayout(page);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    form->addRow(label, edit);
    connect(edit, &QLineEdit::textChanged, this, &ConnectionEditor::refresh);
    return edit;
}

QLineEdit* ConnectionEditor::field(const QString& objectName) const {
    // Searches the whole dialog, so the field of a hidden page is found too, with whatever text it
    // kept.
    return findChild<QLineEdit*>(objectName);
}

QString ConnectionEditor::connectionString() const {
    const auto text = [this](const char* name) {
        return field(QString::fromLatin1(name))->text().trimmed();
    };
    switch (kind_->currentIndex()) {
        case Sqlite:
            if (text("file").isEmpty()) return {};
            return QStringLiteral("Provider=SQLite;Data Source=%1;").arg(value(text("file")));
        case SqlServer: {
            if (text("server").isEmpty()) return {};
            QString source = text("server");
            const QString port = text("port");
            // A numeric port joins the server with a comma; anything else is treated as an
            // instance name after a backslash. Example: srv and 1433 give srv,1433, while srv and
            // SQLEXPRESS give srv\SQLEXPRESS.
            bool numeric = false;
            port.toInt(&numeric);
            if (!port.isEmpty()) source += (numeric ? u',' : u'\\') + port;
            return QStringLiteral(
                       "Provider=SQLOLEDB.1;Data Source=%1;Initial Catalog=%2;User ID=%3;"
                       "Password=%4")
                .arg(value(source), value(text("database")), value(text("user")),
                     value(field(QStringLiteral("password"))->text()));
        }
        case OdbcSource:
            if (text("dsn").isEmpty()) return {};
            return QStringLiteral("Provider=MSDASQL.1;Data Source=%1").arg(value(text("dsn")));
        // Free text returns the typed string trimmed, even when it is empty.
        default:
            return text("text");
    }
}

QString ConnectionEditor::maskedString() const { return maskPasswords(connectionString()); }

void ConnectionEditor::refresh() {
    const QString masked = maskedString();
    preview_->setText(masked.isEmpty() ? tx(u"Text.ConnectionEmpty", u"(boş)") : masked);
    // Any change makes the last trial stale, so its result is cleared.
    result_->clear();
}

QString ConnectionEditor::trialResult() const { return result_->text(); }

bool ConnectionEditor::tryConnection() {
    const QString text = connectionString();
    QString error;
    try {
        // Every failure raised in this block reaches the catch below, where errorText turns it
        // into the text after the failure prefix.
        if (text.isEmpty()) raiseError(tx(u"Text.ConnectionStringEmpty", u"Bağlantı dizesi boş"));
        const QString baseDir = baseDirOf(settings_);
        // Opening an SQLite file that is not there would create an empty one.
        const ConnectionTarget target = translateConnectionString(text, baseDir);
        if (target.kind == ConnectionTarget::Kind::Sqlite &&
            !QFileInfo::exists(target.databaseName))
            raiseError(
                tx(u"Text.ConnectionNoFile", u"Dosya bulunamadı: %1").arg(target.databaseName));
        // The inner catch restores the busy cursor before passing the error on, so the cursor
        // comes back on both paths.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The trial uses a Database of its own, built from the same text and base directory. The
        // application's connection is left as it is.
        Database trial([text] { return text; }, baseDir);
        try {
            trial.ensureOpen();
        } catch (...) {
            QGuiApplication::restoreOverrideCursor();
            throw;
        }
        QGuiApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    result_->setText(error.isEmpty()
                         ? tx(u"Text.ConnectionWorks", u"Bağlantı başarılı.")
                         : tx(u"Text.ConnectionFailed", u"Bağlantı kurulamadı: ") + error);
    return error.isEmpty();
}

void ConnectionEditor::apply() {
    const QString text = connectionString();
    // Cancel or an empty string leaves the settings untouched.
    if (result() != QDialog::Accepted || text.isEmpty()) return;
    settings_.connectionString = text;
    // The string goes both to the settings in memory and to the settings file.
    writeSetting(settings_.iniPath, Keys::ConnectionStr, text);
    // The next start creates the two tables on the new database where they are missing.
    writeSetting(settings_.iniPath, Keys::TablesCreated, QStringLiteral("0"));
}
