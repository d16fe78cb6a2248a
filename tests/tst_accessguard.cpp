/*
 * Tests the access password: the salted PBKDF2 text AccessPassword keeps under "Guvenlik"/"Yetki
 * Sifresi Hash", the AccessGuard that prompts in mayOpen, the prompt's look, and the command that
 * sets, changes and clears the password. Dialogs installs a MessageBox hook, so each dialog is
 * answered by a callback instead of waiting for a person. Folder sends operator messages to a
 * RecordingPanel. Each test then checks the guard's answer, the number of dialogs shown, and the
 * recorded errors and status lines.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "console/AccessGuard.h"
#include "console/AccessPassword.h"
#include "console/AccessPasswordDialog.h"
#include "console/MessageBox.h"
#include "console/PasswordPrompt.h"
#include "settings/Settings.h"

class TestAccessGuard : public QObject {
    Q_OBJECT

private slots:
    void hashFormatAndCheck();
    void unreadableValueMatchesNothing_data();
    void unreadableValueMatchesNothing();
    void guardAnswers_data();
    void guardAnswers();
    void promptLooksAsDesigned();
    void everySelectionAsksAgain();
    void unreadableValueIsReportedOnce();
    void passwordSetChangedAndClearedByCommand();
    void commandRefusesBadInput_data();
    void commandRefusesBadInput();
};

namespace {
// Mixed case, a space and a Turkish letter, so that any case folding or letter replacement shows
// up as a mismatch.
const QString kPassword = QStringLiteral("Gizli Şifre 1");
const QString kRefused = QStringLiteral("Yetki Şifreniz Hatalı");

// A temporary folder for the settings file, a recording panel installed through
// ScopedOperatorPanel, and a parent widget for the dialogs.
struct Folder {
    // The scope starts once the panel exists. Because it is declared after the panel, it ends
    // before the panel is destroyed.
    Folder() { panelScope.emplace(panel); }
    QString iniPath() const { return dir.filePath(QStringLiteral("Telvora.Ini")); }
    QString hashValue() const {
        return peekSetting(iniPath(), QStringLiteral("Guvenlik"),
                           QStringLiteral("Yetki Sifresi Hash"));
    }
    void setHashValue(const QString& v) {
        writeSetting(iniPath(), QStringLiteral("Guvenlik"), QStringLiteral("Yetki Sifresi Hash"),
                     v);
    }
    QTemporaryDir dir;
    RecordingPanel panel;
    std::optional<ScopedOperatorPanel> panelScope;
    QWidget window;
};

// Answers every dialog with `act` instead of running it; counts them.
class Dialogs {
public:
    explicit Dialogs(std::function<void(QDialog&)> act) {
        MessageBox::setDialogHook([this, act](QDialog& d) {
            ++shown_;
            act(d);
            // The hook returns whatever result the callback left, such as rejected after "Vazgeç",
            // so the calling code sees the answer a person would give.
            return d.result();
        });
    }
    ~Dialogs() { MessageBox::setDialogHook({}); }
    int shown() const { return shown_; }

private:
    int shown_ = 0;
};

// Types into the prompt and presses a button; null text: "Vazgeç".
std::function<void(QDialog&)> answerPrompt(const QString& text) {
    // A null QString presses cancel, while an empty non-null one presses OK with nothing typed;
    // guardAnswers uses both.
    return [text](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("EditSifre"))->setText(text);
        const char* button = text.isNull() ? "btncancel" : "btnok";
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
}

void fill(QWidget* dialog, const char* name, const QString& text) {
    // A field the dialog lacks is skipped, so one callback fits dialogs with different fields;
    // press, by contrast, expects its button to exist.
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name))) edit->setText(text);
}

void press(QWidget* dialog, const char* name) {
    dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}
}  // namespace

void TestAccessGuard::hashFormatAndCheck() {
    const QString a = AccessPassword::hash(kPassword);
    const QString b = AccessPassword::hash(kPassword);
    // Stored form is scheme$iterations$salt$hash; the test pins the scheme and 120000 iterations.
    QVERIFY(a.startsWith(QStringLiteral("pbkdf2-sha256$120000$")));
    QVERIFY(a != b);  // a fresh salt each time
    QVERIFY(!a.contains(kPassword));
    using AccessPassword::Check;
    QCOMPARE(AccessPassword::verify(a, kPassword), Check::Match);
    QCOMPARE(AccessPassword::verify(b, kPassword), Check::Match);
    // verify compares exactly: lower case, or S in place of Ş, does not match, and a null entry is
    // a Mismatch, not Unreadable.
    QCOMPARE(AccessPassword::verify(a, QStringLiteral("gizli şifre 1")), Check::Mismatch);
    QCOMPARE(AccessPassword::verify(a, QStringLiteral("Gizli Sifre 1")), Check::Mismatch);
    QCOMPARE(AccessPassword::verify(a, QString()), Check::Mismatch);
}

void TestAccessGuard::unreadableValueMatchesNothing_data() {
    QTest::addColumn<QString>("value");
    // Splits a real hash into its four '$' parts. Each row below spoils exactly one part, so that
    // part alone makes the value unreadable.
    const QStringList parts = AccessPassword::hash(kPassword).split(u'$');
    const auto with = [&](int i, const QString& part) {
        QStringList p = parts;
        p[i] = part;
        return p.join(u'$');
    };
    QTest::newRow("the password in clear") << kPassword;
    QTest::newRow("other scheme") << with(0, QStringLiteral("pbkdf2-sha1"));
    QTest::newRow("too few iterations") << with(1, QStringLiteral("1000"));
    QTest::newRow("iterations not a number") << with(1, QStringLiteral("çok"));
    QTest::newRow("salt not base64") << with(2, QStringLiteral("***"));
    QTest::newRow("short salt") << with(2, QStringLiteral("AAAA"));
    QTest::newRow("hash cut short") << with(3, parts[3].left(20));
    // mid(0, 3) keeps the scheme, iterations and salt and drops the hash.
    QTest::newRow("missing part") << QStringList(parts.mid(0, 3)).join(u'$');
}

void TestAccessGuard::unreadableValueMatchesNothing() {
    QFETCH(QString, value);
    QVERIFY(!AccessPassword::readable(value));
    // Unreadable is an answer apart from Mismatch, which lets unreadableValueIsReportedOnce see a
    // damaged setting reported apart from a wrong password.
    QCOMPARE(AccessPassword::verify(value, kPassword), AccessPassword::Check::Unreadable);
}

void TestAccessGuard::guardAnswers_data() {
    QTest::addColumn<bool>("passwordSet");
    QTest::addColumn<QString>("typed");  // null: "Vazgeç"
    QTest::addColumn<bool>("opens");
    QTest::newRow("no password: no prompt") << false << QString() << true;
    QTest::newRow("right password") << true << kPassword << true;
    QTest::newRow("wrong password") << true << QStringLiteral("yanlış") << false;
    QTest::newRow("other letter case") << true << kPassword.toUpper() << false;
    // "" is non-null, so answerPrompt presses OK with an empty field, unlike the null QString of
    // the cancelled row.
    QTest::newRow("empty entry") << true << QStringLiteral("") << false;
    QTest::newRow("cancelled") << true << QString() << false;
}

void TestAccessGuard::guardAnswers() {
    QFETCH(bool, passwordSet);
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    Folder f;
    if (passwordSet) AccessPassword::store(f.iniPath(), kPassword);
    AccessGuard guard(f.iniPath(), &f.window);
    Dialogs driver(answerPrompt(typed));
    QCOMPARE(guard.mayOpen(), opens);
    // With no password there is no prompt at all. Each refusal adds exactly one kRefused error,
    // and opening adds none.
    QCOMPARE(driver.shown(), passwordSet ? 1 : 0);
    QCOMPARE(f.panel.errors, opens ? QStringList() : QStringList{kRefused});
}

void TestAccessGuard::promptLooksAsDesigned() {
    QWidget window;
    window.setGeometry(200, 150, 925, 565);
    window.show();
    Dialogs driver([&](QDialog& dialog) {
        // The hook replaces the dialog's own showing, so the callback shows it to measure its real
        // geometry and focus.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(qobject_cast<PasswordPrompt*>(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Şifre Sor"));
        QCOMPARE(dialog.size(), QSize(344, 159));
        // The prompt must sit near the centre of the 925×565 parent: within 20 px across and 40 px
        // down.
        QVERIFY(qAbs(dialog.geometry().center().x() - window.geometry().center().x()) < 20);
        QVERIFY(qAbs(dialog.geometry().center().y() - window.geometry().center().y()) < 40);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("EditSifre"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->width(), 201);
        QCOMPARE(dialog.focusWidget(), edit);
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("btnok"))->isDefault());
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("btncancel"))->text(),
                 QStringLiteral("Vazgeç"));
        QCOMPARE(dialog.findChild<QLabel*>()->text(),
                 QStringLiteral("Lütfen Yetki Şifresini Giriniz"));
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Return);  // Enter presses "Devam"
    });
    // Enter on the default "btnok" accepts, so ask returns the typed "abc".
    QCOMPARE(PasswordPrompt::ask(&window), std::optional<QString>(QStringLiteral("abc")));
    QCOMPARE(driver.shown(), 1);
}

void TestAccessGuard::everySelectionAsksAgain() {
    Folder f;
    AccessPassword::store(f.iniPath(), kPassword);
    AccessGuard guard(f.iniPath(), &f.window);
    Dialogs driver(answerPrompt(kPassword));
    // A correct answer is not remembered: each mayOpen prompts again, so two calls give two
    // dialogs.
    QVERIFY(guard.mayOpen());
    QVERIFY(guard.mayOpen());
    QCOMPARE(driver.shown(), 2);
}

void TestAccessGuard::unreadableValueIsReportedOnce() {
    Folder f;
    AccessPassword::store(f.iniPath(), kPassword);
    // Cutting the iterations to 12 keeps the four parts but makes the value unreadable, like the
    // "too few iterations" row.
    f.setHashValue(f.hashValue().replace(QStringLiteral("$120000$"), QStringLiteral("$12$")));
    AccessGuard guard(f.iniPath(), &f.window);
    Dialogs driver(answerPrompt(kPassword));
    QVERIFY(!guard.mayOpen());
    QVERIFY(!guard.mayOpen());
    QCOMPARE(driver.shown(), 2);
    // Three errors: one naming the setting, given once although the guard asks twice, then one
    // refusal per attempt. The prompt still appears both times.
    QCOMPARE(f.panel.errors.size(), 3);
    QVERIFY(f.panel.errors[0].contains(QStringLiteral("\"Yetki Sifresi Hash\"")));
    QCOMPARE(f.panel.errors.mid(1), QStringList({kRefused, kRefused}));
}

void TestAccessGuard::passwordSetChangedAndClearedByCommand() {
    Folder f;
    const QString next = QStringLiteral("Yeni-Şifre");
    {
        Dialogs driver([](QDialog& d) {
            // With no password stored the dialog has no remove button, and only the new and repeat
            // fields are filled.
            QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("btnKaldir")));
            fill(&d, "EditYeni", kPassword);
            fill(&d, "EditTekrar", kPassword);
            press(&d, "btnKaydet");
        });
        editAccessPassword(f.iniPath(), &f.window);
    }
    QCOMPARE(AccessPassword::verify(f.hashValue(), kPassword), AccessPassword::Check::Match);
    // The file holds the hash but not the UTF-8 plain password, and only its owner may read or
    // write it.
    QVERIFY(!readBytes(f.iniPath()).contains(kPassword.toUtf8()));
    QCOMPARE(fileMode(f.iniPath()), 0600);
    {
        Dialogs driver([&](QDialog& d) {
            fill(&d, "EditMevcut", kPassword);
            fill(&d, "EditYeni", next);
            fill(&d, "EditTekrar", next);
            press(&d, "btnKaydet");
        });
        editAccessPassword(f.iniPath(), &f.window);
    }
    QCOMPARE(AccessPassword::verify(f.hashValue(), next), AccessPassword::Check::Match);
    {
        Dialogs driver([&](QDialog& d) {
            fill(&d, "EditMevcut", next);
            // Removing needs only the current password; afterwards the setting is empty and the
            // guard opens without a prompt.
            press(&d, "btnKaldir");
        });
        editAccessPassword(f.iniPath(), &f.window);
    }
    QCOMPARE(f.hashValue(), QString());
    // One status line per successful command, in order: saved, saved, removed.
    QCOMPARE(f.panel.statusTexts, QStringList({QStringLiteral("Yetki şifresi kaydedildi."),
                                               QStringLiteral("Yetki şifresi kaydedildi."),
                                               QStringLiteral("Yetki şifresi kaldırıldı.")}));
    AccessGuard guard(f.iniPath(), &f.window);
    QVERIFY(guard.mayOpen());  // no prompt: no driver is running
}

void TestAccessGuard::commandRefusesBadInput_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong current, change") << "yanlış"
                                           << "a"
                                           << "a"
                                           << "btnKaydet"
                                           << "Mevcut şifre hatalı.";
    // An empty current password with "btnKaldir" is refused the same way as a wrong one.
    QTest::newRow("wrong current, clear") << ""
                                          << ""
                                          << ""
                                          << "btnKaldir"
                                          << "Mevcut şifre hatalı.";
    QTest::newRow("second entry differs") << kPassword << "abc"
                                          << "abd"
                                          << "btnKaydet"
                                          << "Yeni şifre ile tekrarı aynı değil.";
    QTest::newRow("empty new password") << kPassword << ""
                                        << ""
                                        << "btnKaydet"
                                        << "Yeni şifre boş olamaz.";
}

void TestAccessGuard::commandRefusesBadInput() {
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QString, again);
    QFETCH(QString, button);
    QFETCH(QString, message);
    Folder f;
    AccessPassword::store(f.iniPath(), kPassword);
    const QString before = f.hashValue();
    QString shown;
    Dialogs driver([&](QDialog& d) {
        fill(&d, "EditMevcut", current);
        fill(&d, "EditYeni", typed);
        fill(&d, "EditTekrar", again);
        press(&d, qPrintable(button));
        // A refused press keeps the dialog open with result 0 and the reason in LblHata;
        // "btnVazgec" then closes it.
        QCOMPARE(d.result(), 0);  // the dialog stays for another try
        shown = d.findChild<QLabel*>(QStringLiteral("LblHata"))->text();
        press(&d, "btnVazgec");
    });
    editAccessPassword(f.iniPath(), &f.window);
    QCOMPARE(shown, message);
    // A refused command leaves the stored hash as it was and writes no status line.
    QCOMPARE(f.hashValue(), before);
    QVERIFY(f.panel.statusTexts.isEmpty());
}

QTEST_MAIN(TestAccessGuard)
#include "tst_accessguard.moc"
