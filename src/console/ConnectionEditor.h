#pragma once

#include <QDialog>

#include "core/TextCatalog.h"

struct AppSettings;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

// Its title, also the hint of the ribbon's command that opens it.
inline constexpr TextDef kConnectionTitle{u"Text.ConnectionTitle", u"Otel Bağlantı Tanımı"};

// The database connection editor: builds a connection string from a kind and
// its fields, shows it (password masked), and can try it on a connection of
// its own. It opens empty; the open connection is never touched.
class ConnectionEditor : public QDialog {
    Q_OBJECT

public:
    enum Kind { Sqlite, SqlServer, OdbcSource, FreeText };

    explicit ConnectionEditor(AppSettings& settings, QWidget* parent = nullptr);

    QString connectionString() const;
    QString maskedString() const;
    // "Bağlantıyı Sına": opens a trial connection; the result stands under the string.
    bool tryConnection();
    QString trialResult() const;
    // After the dialog closed: OK with a non-empty string stores it and asks the
    // next start to create the tables there. Cancel stores nothing.
    void apply();

    QLineEdit* field(const QString& objectName) const;
    QComboBox* kindBox() const { return kind_; }

private:
    QLineEdit* addField(QWidget* page, const QString& name, const QString& label);
    void refresh();

    AppSettings& settings_;
    QComboBox* kind_;
    QStackedWidget* pages_;
    QLabel* preview_;
    QLabel* result_;
};

// A connection string with its password values replaced by asterisks.
QString maskPasswords(const QString& connectionString);
