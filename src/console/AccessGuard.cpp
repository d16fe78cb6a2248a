/*
 * Decides whether the definitions tab may open. With no stored hash it opens at once; otherwise
 * the operator is always asked, and only a readable hash that matches opens it. An unreadable hash
 * or settings file is reported once per guard, and every entry is then refused.
 */
#include "console/AccessGuard.h"

#include "console/AccessPassword.h"
#include "console/PasswordPrompt.h"
#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "core/TextCatalog.h"

bool AccessGuard::mayOpen() {
    QString stored;
    bool readable = true;
    try {
        stored = AccessPassword::stored(iniPath_);
        if (stored.isEmpty()) return true;
        readable = AccessPassword::readable(stored);
        if (!readable) reportUnreadable(QString());
    } catch (const std::exception& e) {
        // A settings file that cannot be read must not leave the tab open.
        readable = false;
        reportUnreadable(errorText(e));
    }
    // The prompt is shown even when the hash cannot be read, and every answer is then refused.
    const auto typed = PasswordPrompt::ask(window_);
    if (typed && readable && AccessPassword::verify(stored, *typed) == AccessPassword::Check::Match)
        return true;
    OperatorPanel::current().showError(tx(u"Text.AccessRefused", u"Yetki Şifreniz Hatalı"));
    return false;
}

void AccessGuard::reportUnreadable(const QString& cause) {
    // reported_ limits the explanation to the first failure of this guard.
    if (reported_) return;
    reported_ = true;
    const QString what = cause.isEmpty()
                             ? tx(u"Text.PasswordHashUnreadable",
                                  u"\"Guvenlik\" bölümündeki \"Yetki Sifresi Hash\" değeri "
                                  u"okunamadı (elle değiştirilmiş olabilir)")
                             : cause;
    OperatorPanel::current().showError(
        what + tx(u"Text.DefinitionsLocked",
                  u". Tanımlamalar sekmesi hiçbir şifreyle açılmaz; şifreyi yeniden "
                  u"belirlemek için ayar dosyasında \"Yetki Sifresi Hash\" değerini silin."));
}
