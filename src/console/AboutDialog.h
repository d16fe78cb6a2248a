#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

struct AppSettings;

// "Hakkında": the version and where Telvora keeps and reads its things: the
// settings file, the database (its password masked), the language file and
// where its messages go.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(const AppSettings& settings, const QString& languageFile,
                QWidget* parent = nullptr);

    // The rows shown: caption, value.
    const QList<QPair<QString, QString>>& rows() const { return rows_; }

private:
    QList<QPair<QString, QString>> rows_;
};

// The version of this build.
QString telvoraVersion();
// sbHakkinda: shows the dialog modally.
void showAbout(const AppSettings& settings, const QString& languageFile, QWidget* parent);
