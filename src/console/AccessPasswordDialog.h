#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Yetki Şifresi": sets, changes or clears the definitions tab's access
// password. The new one is typed twice; changing or clearing asks for the
// current one first.
class AccessPasswordDialog : public QDialog {
    Q_OBJECT

public:
    enum class Outcome { None, Set, Cleared };

    explicit AccessPasswordDialog(QString iniPath, QWidget* parent = nullptr);
    Outcome outcome() const { return outcome_; }

private:
    void save();
    void clear();
    bool currentIsRight();
    void store(const QString& password, Outcome outcome);
    void fail(const QString& text);

    QString iniPath_;
    QString stored_;
    Outcome outcome_ = Outcome::None;
    QLineEdit* EditMevcut;
    QLineEdit* EditYeni;
    QLineEdit* EditTekrar;
    QLabel* LblHata;
};

// The command "Yetki Şifresi": shows the dialog and reports the change in the
// status bar.
void editAccessPassword(const QString& iniPath, QWidget* parent);
