#pragma once

#include <QString>

class QWidget;

// The guard of the definitions tab: with an access password set, every
// selection of the tab asks for it with PasswordPrompt.
class AccessGuard {
public:
    AccessGuard(QString iniPath, QWidget* window) : iniPath_(std::move(iniPath)), window_(window) {}

    // True when the tab may open. A refusal (wrong, empty or cancelled entry)
    // shows "Yetki Şifreniz Hatalı" in the standard error box.
    bool mayOpen();

private:
    void reportUnreadable(const QString& cause);

    QString iniPath_;
    QWidget* window_;
    bool reported_ = false;
};
