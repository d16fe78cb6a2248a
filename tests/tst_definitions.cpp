/*
 * Tests for the main window's definitions tab and its access password, the jobs editor, the skin
 * and language controls, and the English language file, all on a window whose engine is not
 * started. Before each test MessageBox is set to answer Ok, and afterwards it is reset. Dialog
 * hooks act for a user by filling named fields and clicking named buttons. Language checks load
 * English.lng from the source tree through ApplyLanguage and then switch back to Turkish, often in
 * a scope guard so that a failed check does not leave later tests in English. Settings the window
 * writes are read with peekSetting, and for the restart case they are copied into a fresh
 * WindowFixture.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

#include "WindowFixture.h"
#include "console/AccessPassword.h"
#include "console/BarCombo.h"
#include "console/GridView.h"
#include "console/JobsEditor.h"
#include "console/LanguageFile.h"
#include "console/MainWindow.h"
#include "console/MessageBox.h"
#include "console/MessagePane.h"
#include "console/Ribbon.h"
#include "console/RibbonGroup.h"
#include "console/Skins.h"
#include "console/StatusAlerts.h"
#include "console/UiTexts.h"
#include "engine/Engine.h"
#include "engine/EngineThread.h"
#include "engine/Texts.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

// The jobs editor, the skins, the language selector and the access guard on
// the main window.
class TestDefinitions : public QObject {
    Q_OBJECT

private slots:
    // Dialogs are answered Ok unless a test installs its own hook; cleanup calls
    // MessageBox::reset() after every test.
    void init() { MessageBox::setAutoAnswer(MessageBox::Ok); }
    void cleanup() { MessageBox::reset(); }
    void guardOnTheDefinitionsTab();
    void passwordCommandSetsTheGuard();
    void jobsEditorOpensFromTheRibbon();
    void appearanceControls();
    void englishNamesOnlyExistingComponents();
    void englishWindowAndDialogsShowNoTurkish();
    void languageChangeKeepsTheStatus();
    void lookAndLanguageReadBack();
};

namespace {
const QString kPassword = QStringLiteral("Şifre-1");
// The error text expected each time a password prompt is refused.
const QString kRefused = QStringLiteral("Yetki Şifreniz Hatalı.");

// The window alone (its engine not started), with the password prompt answered.
struct Window : WindowFixture {
    // open() runs in the constructor, so each test gets a ready window.
    Window() { open(); }
    Ribbon& ribbon() { return *window->ribbon(); }
    // The prompt's answers, in order; each prompt takes the next (null: "Vazgeç").
    void answerPrompts(QStringList answers) {
        // The hook holds its own copy of answers and is mutable, so takeFirst uses them up across
        // prompts. Once they run out the answer is a null string, which clicks btncancel. An empty
        // but non-null string still clicks btnok, so an empty entry and a cancel are different
        // cases.
        MessageBox::setDialogHook([this, answers](QDialog& d) mutable {
            ++prompts;
            const QString text = answers.isEmpty() ? QString() : answers.takeFirst();
            d.findChild<QLineEdit*>(QStringLiteral("EditSifre"))->setText(text);
            const char* button = text.isNull() ? "btncancel" : "btnok";
            d.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            // Returning the dialog's result tells the caller accepted or rejected, as if the
            // dialog had run.
            return d.result();
        });
    }

    // Counts every prompt shown, cancelled ones included.
    int prompts = 0;
};
}  // namespace

void TestDefinitions::guardOnTheDefinitionsTab() {
    Window w;
    Ribbon& ribbon = w.ribbon();
    // With no stored password the hook is never called, so prompts stays 0.
    w.answerPrompts({});
    ribbon.setCurrentIndex(1);  // no password: opens at once
    QCOMPARE(ribbon.currentIndex(), 1);
    QCOMPARE(w.prompts, 0);

    ribbon.setCurrentIndex(0);
    AccessPassword::store(w.fdm->settings().iniPath, kPassword);
    // Five answers: three that are refused, then the right password for each of the two later
    // visits to tab 1.
    w.answerPrompts(
        {QStringLiteral("yanlış"), QStringLiteral(""), QString(), kPassword, kPassword});
    for (int attempt = 0; attempt < 3; ++attempt) {  // wrong, empty, cancelled
        ribbon.setCurrentIndex(1);
        QCOMPARE(ribbon.currentIndex(), 0);
    }
    // Wrong, empty and cancelled attempts each show the same refusal once.
    QCOMPARE(shownErrors(), QStringList({kRefused, kRefused, kRefused}));
    ribbon.setCurrentIndex(2);  // "Yardım" never asks
    // Going from tab 2 to tab 1 uses the fourth answer. Leaving for tab 0 and coming back uses the
    // fifth, so access is asked for again after leaving the tab.
    ribbon.setCurrentIndex(1);
    QCOMPARE(ribbon.currentIndex(), 1);
    ribbon.setCurrentIndex(0);  // "İşlemler" never asks
    ribbon.setCurrentIndex(1);  // asked again after leaving
    QCOMPARE(ribbon.currentIndex(), 1);
    QCOMPARE(w.prompts, 5);
    QVERIFY(shownErrors().isEmpty());
}

void TestDefinitions::passwordCommandSetsTheGuard() {
    Window w;
    QAction* command = w.window->command(QStringLiteral("sbYetkiSifresi"));
    QVERIFY(command);
    QCOMPARE(command->text(), QStringLiteral("Yetki Şifresi"));
    QVERIFY(w.window->ribbonGroup(QStringLiteral("grpTanimlar"))
                ->findChild<QWidget*>(QStringLiteral("sbYetkiSifresiButton")));
    // Both password fields get kPassword and the dialog saves. Afterwards one wrong answer keeps
    // the ribbon on tab 0, which shows that the saved password now guards the tab.
    MessageBox::setDialogHook([](QDialog& d) {
        for (const char* edit : {"EditYeni", "EditTekrar"})
            d.findChild<QLineEdit*>(QString::fromLatin1(edit))->setText(kPassword);
        d.findChild<QPushButton*>(QStringLiteral("btnKaydet"))->click();
        return d.result();
    });
    command->trigger();
    QCOMPARE(w.window->statusText(), QStringLiteral("Yetki şifresi kaydedildi."));
    w.answerPrompts({QStringLiteral("x")});
    w.ribbon().setCurrentIndex(1);
    QCOMPARE(w.ribbon().currentIndex(), 0);
    QCOMPARE(w.prompts, 1);
}

void TestDefinitions::jobsEditorOpensFromTheRibbon() {
    Window w;
    QAction* sbGorevler = w.window->command(QStringLiteral("sbGorevler"));
    QVERIFY(sbGorevler->isEnabled());
    QString caption;
    MessageBox::setDialogHook([&](QDialog& d) {
        // Only a JobsEditor's title is recorded, and the dialog is rejected.
        caption = qobject_cast<JobsEditor*>(&d) ? d.windowTitle() : QString();
        return int(QDialog::Rejected);
    });
    sbGorevler->trigger();
    QCOMPARE(caption, QStringLiteral("SMS Görevleri"));
}

void TestDefinitions::appearanceControls() {
    Window w;
    const QString ini = w.fdm->settings().iniPath;
    auto* group = w.window->ribbonGroup(QStringLiteral("grpGorunum"));
    auto* skins = group->findChild<BarCombo*>(QStringLiteral("mnuSkins"));
    auto* lang = group->findChild<BarCombo*>(QStringLiteral("mnuLang"));
    QVERIFY(skins && lang);
    QCOMPARE(skins->text(), QStringLiteral("Tema"));
    // On a fresh settings file the skin is Caramel, the first language entry is empty, and the
    // daily skin is off. The status tabs carry the LiquidSky palette and the ribbon the Blue one.
    QCOMPARE(skins->combo()->width(), 130);
    QCOMPARE(skins->combo()->currentText(), QStringLiteral("Caramel"));
    QCOMPARE(lang->text(), QStringLiteral("Lang "));
    QCOMPARE(lang->combo()->itemText(0), QString());
    QVERIFY(!w.window->command(QStringLiteral("cbTema"))->isChecked());  // nothing saved yet
    QCOMPARE(w.window->tabDurum()->palette().color(QPalette::Window),
             skinPalette(QStringLiteral("LiquidSky"))->color(QPalette::Window));
    QCOMPARE(w.ribbon().palette().color(QPalette::Window),
             skinPalette(QStringLiteral("Blue"))->color(QPalette::Window));

    // Choosing Forest repaints the application and the ribbon at once and writes Tema under
    // Gorunum.
    skins->combo()->setCurrentText(QStringLiteral("Forest"));
    const QColor forest = skinPalette(QStringLiteral("Forest"))->color(QPalette::Window);
    QCOMPARE(QApplication::palette().color(QPalette::Window), forest);
    QCOMPARE(w.ribbon().palette().color(QPalette::Window), forest);
    QCOMPARE(peekSetting(ini, QStringLiteral("Gorunum"), QStringLiteral("Tema")),
             QStringLiteral("Forest"));
    // Pressed down: today's skin at once.
    w.window->command(QStringLiteral("cbTema"))->toggle();
    // Toggling cbTema writes 1 and then 0 under 'Hergun farkli Tema'. While it is on, the combo
    // shows skinOfTheDay for today's date.
    QCOMPARE(peekSetting(ini, QStringLiteral("Gorunum"), QStringLiteral("Hergun farkli Tema")),
             QStringLiteral("1"));
    QCOMPARE(skins->combo()->currentText(), skinOfTheDay(QDate::currentDate()));
    w.window->command(QStringLiteral("cbTema"))->toggle();
    QCOMPARE(peekSetting(ini, QStringLiteral("Gorunum"), QStringLiteral("Hergun farkli Tema")),
             QStringLiteral("0"));
}

void TestDefinitions::englishNamesOnlyExistingComponents() {
    Window w;
    const QString dir = QStringLiteral(TELVORA_SOURCE_DIR "/Lang");
    const IniFile english = IniFile::load(dir + QStringLiteral("/English.lng"));
    const QStringList keys = english.keys(QStringLiteral("Dictionary"));
    // A floor on the key count catches an empty or wrong file, where the loop below would pass
    // without checking anything.
    QVERIFY(keys.size() > 40);
    const auto tabNamed = [&](const QString& name) {
        for (QTabBar* bar : w.window->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabData(i).toString() == name) return true;
        return false;
    };
    const QHash<QString, QStringList> named =
        textKeysInSources(QStringLiteral(TELVORA_SOURCE_DIR "/src"));
    for (QString key : keys) {
        // A '.Hint' key belongs to the same component as its caption, so 'X.Hint' is looked up as
        // 'X'.
        if (key.endsWith(QStringLiteral(".Hint"))) key.chop(5);
        // A key exists if it matches one of these: a text key found in the sources (compared in
        // lowercase), a child object's name, a tab's data, or a field name after its prefix.
        // tSMSJOBS keys check jobs fields after 8 letters, and tSMS keys check message fields
        // after 4, so 'tSMSMESAJ' checks MESAJ.
        const bool exists =
            named.contains(key.toLower()) || w.window->findChild<QObject*>(key) || tabNamed(key) ||
            (key.startsWith(QStringLiteral("tSMSJOBS")) && w.fdm->jobs.knowsField(key.mid(8))) ||
            (key.startsWith(QStringLiteral("tSMS")) && w.fdm->messages.knowsField(key.mid(4)));
        QVERIFY2(exists, qPrintable(key));
    }

    // English renames tabs, groups, commands, tool tips and field labels. An empty language name
    // then brings back the original texts, as MESAJ's label shows.
    ApplyLanguage(QStringLiteral("English"), w.window.get(), *w.fdm, dir);
    QCOMPARE(w.ribbon().tabBar()->tabText(1), QStringLiteral("Definitions"));
    QCOMPARE(w.window->ribbonGroup(QStringLiteral("grpGorunum"))->caption(),
             QStringLiteral("Appearance"));
    QCOMPARE(w.window->command(QStringLiteral("sbGorevler"))->text(),
             QStringLiteral("Automatic Jobs"));
    QCOMPARE(w.window->command(QStringLiteral("LBKapat"))->toolTip(),
             QStringLiteral("Closes the program"));
    QCOMPARE(w.window->tabDurum()->tabText(1), QStringLiteral("Sent"));
    QCOMPARE(w.window->findChild<BarCombo*>(QStringLiteral("mnuSkins"))->text(),
             QStringLiteral("Theme"));
    QCOMPARE(w.fdm->jobs.displayLabel(QStringLiteral("GOREVADI")), QStringLiteral("Job Name"));
    // The message list's fields, known before the list opens.
    QCOMPARE(w.fdm->messages.displayLabel(QStringLiteral("MESAJ")), QStringLiteral("Message"));
    QCOMPARE(w.fdm->messages.displayLabel(QStringLiteral("GTARIH")), QStringLiteral("Date"));
    ApplyLanguage(QString(), w.window.get(), *w.fdm, dir);
    QCOMPARE(w.fdm->messages.displayLabel(QStringLiteral("MESAJ")), QStringLiteral("MESAJ"));
}

// A language change shows the live status again in the new language; the
// file's key for the panel names its text before any status. An engine's
// status, written in the language of its time, stays as it came.
void TestDefinitions::languageChangeKeepsTheStatus() {
    const QString dir = QStringLiteral(TELVORA_SOURCE_DIR "/Lang");
    Window w;
    // The guard switches the window back to Turkish even when a check fails.
    const auto restore = qScopeGuard([&] { ApplyLanguage(QString(), w.window.get(), *w.fdm); });
    QCOMPARE(w.window->statusText(), QStringLiteral("Mesaj"));
    ApplyLanguage(QStringLiteral("English"), w.window.get(), *w.fdm, dir);
    QCOMPARE(w.window->statusText(), QStringLiteral("Message"));
    ApplyLanguage(QString(), w.window.get(), *w.fdm);
    QCOMPARE(w.window->statusText(), QStringLiteral("Mesaj"));
    // A status shown from a text key is rendered again at each language change. A status set with
    // setStatusText as plain text stays as written, even in English.
    w.window->showStatus({WindowTexts::kArchiveOpening});
    ApplyLanguage(QStringLiteral("English"), w.window.get(), *w.fdm, dir);
    QCOMPARE(w.window->statusText(), QStringLiteral("Opening the archive ..."));
    ApplyLanguage(QString(), w.window.get(), *w.fdm);
    QCOMPARE(w.window->statusText(), QStringLiteral("Arşiv Açılıyor ..."));
    w.window->setStatusText(QStringLiteral("Arşiv Açılıyor ..."));
    ApplyLanguage(QStringLiteral("English"), w.window.get(), *w.fdm, dir);
    QCOMPARE(w.window->statusText(), QStringLiteral("Arşiv Açılıyor ..."));
}

// The skin, the daily toggle and the language chosen are there again at the next start.
void TestDefinitions::lookAndLanguageReadBack() {
    // The selector lists the folder beside the executable.
    const QString langDir = languageDir();
    // The copy must appear in the selector as TstDefinitions. The exists() check covers a file
    // left by an earlier run, since QFile::copy does not overwrite an existing target.
    QDir().mkpath(langDir);
    const QString file = langDir + QStringLiteral("/TstDefinitions.lng");
    QVERIFY(QFile::copy(QStringLiteral(TELVORA_SOURCE_DIR "/Lang/English.lng"), file) ||
            QFile::exists(file));
    // The copied file is removed when the scope ends, whatever the outcome.
    const auto removeFile = qScopeGuard([&] { QFile::remove(file); });
    Window w;
    const QString ini = w.fdm->settings().iniPath;
    auto combo = [](Window& at, const char* name) {
        return at.window->findChild<BarCombo*>(QString::fromLatin1(name))->combo();
    };
    combo(w, "mnuSkins")->setCurrentText(QStringLiteral("Plum"));
    // Choosing the copied language translates the commands at once.
    combo(w, "mnuLang")->setCurrentText(QStringLiteral("TstDefinitions"));
    QCOMPARE(w.window->command(QStringLiteral("btnTarama"))->text(),
             QStringLiteral("Start Sending"));
    QCOMPARE(w.window->command(QStringLiteral("sbHakkinda"))->text(), QStringLiteral("About"));

    {
        // The next start: a fresh folder with the look's settings as they were written.
        QList<WindowFixture::Setting> look;
        // Only the three Gorunum keys are carried over, so the restarted window shows that these
        // keys alone bring back the skin and the language.
        for (const char* key : {"Tema", "Hergun farkli Tema", "Dil"})
            look.append({"Gorunum", QString::fromLatin1(key),
                         peekSetting(ini, QStringLiteral("Gorunum"), QString::fromLatin1(key))});
        WindowFixture next(look);
        MainWindow& restarted = next.open();  // the engine not started: the window alone
        QCOMPARE(restarted.findChild<BarCombo*>(QStringLiteral("mnuSkins"))->combo()->currentText(),
                 QStringLiteral("Plum"));
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 skinPalette(QStringLiteral("Plum"))->color(QPalette::Window));
        QCOMPARE(restarted.ribbon()->palette().color(QPalette::Window),
                 skinPalette(QStringLiteral("Plum"))->color(QPalette::Window));
        QCOMPARE(restarted.grid()->palette().color(QPalette::Base),
                 skinPalette(QStringLiteral("Plum"))->color(QPalette::Base));
        QCOMPARE(restarted.findChild<BarCombo*>(QStringLiteral("mnuLang"))->combo()->currentText(),
                 QStringLiteral("TstDefinitions"));
        QCOMPARE(restarted.command(QStringLiteral("LBKapat"))->text(), QStringLiteral("Close"));
        QCOMPARE(restarted.command(QStringLiteral("btnTarama"))->text(),
                 QStringLiteral("Start Sending"));
        // The empty entry: every text Turkish again at once.
        restarted.findChild<BarCombo*>(QStringLiteral("mnuLang"))->combo()->setCurrentIndex(0);
        QCOMPARE(restarted.command(QStringLiteral("LBKapat"))->text(), QStringLiteral("Kapat"));
        QCOMPARE(restarted.command(QStringLiteral("btnTarama"))->text(),
                 Texts::kCaptionStart.turkishText());
        QCOMPARE(restarted.ribbon()->tabBar()->tabText(0), QStringLiteral("İşlemler"));
        QCOMPARE(
            peekSetting(next.store.iniPath(), QStringLiteral("Gorunum"), QStringLiteral("Dil")),
            QString());
    }
}

QTEST_MAIN(TestDefinitions)
namespace {
// Letters English never has: a text holding one was left in Turkish. Names
// that stay as they are (settings keys) are not texts to translate.
bool looksTurkish(QString text) {
    // These phrases are removed before the letter check, so their letters do not count.
    for (const char* kept : {"Tablolar Yaratıldı", "Yetki Sifresi Hash"})
        text.remove(QString::fromUtf8(kept));
    // Any one of these letters marks a text: 'Görev' fails through ö, while 'Gorev' passes.
    static const QString letters = QStringLiteral("çğıöşüÇĞİÖŞÜ");
    for (const QChar c : text)
        if (letters.contains(c)) return true;
    return false;
}

// Every text a widget tree shows: captions, titles, tabs, tool tips, list headers.
QStringList shownTexts(const QObject* root) {
    QStringList texts;
    // Empty texts are skipped, so unset captions and tool tips add nothing.
    const auto add = [&](const QString& t) {
        if (!t.isEmpty()) texts << t;
    };
    for (const QObject* o : root->findChildren<const QObject*>()) {
        if (const auto* a = qobject_cast<const QAction*>(o)) add(a->text()), add(a->toolTip());
        if (const auto* l = qobject_cast<const QLabel*>(o)) add(l->text());
        if (const auto* b = qobject_cast<const QAbstractButton*>(o)) add(b->text());
        if (const auto* g = qobject_cast<const QGroupBox*>(o)) add(g->title());
        if (const auto* e = qobject_cast<const QLineEdit*>(o)) add(e->placeholderText());
        if (const auto* bar = qobject_cast<const QTabBar*>(o))
            for (int i = 0; i < bar->count(); ++i) add(bar->tabText(i)), add(bar->tabToolTip(i));
        // Collects every column header, and the display and tool tip texts of at most the first 20
        // rows.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(o); view && view->model()) {
            const QAbstractItemModel* m = view->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                add(m->headerData(c, Qt::Horizontal).toString());
                // The cells the program words (levels, times' tool tips), not the data.
                for (int r = 0; r < std::min(m->rowCount(), 20); ++r)
                    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                        add(m->index(r, c).data(role).toString());
            }
        }
        if (const auto* w = qobject_cast<const QWidget*>(o)) add(w->toolTip());
    }
    // The root's own title is added separately, since findChildren returns only its descendants.
    if (const auto* w = qobject_cast<const QWidget*>(root)) add(w->windowTitle());
    return texts;
}
}  // namespace

// In English the window, its tabs and every dialog it opens show no text left
// in Turkish.
void TestDefinitions::englishWindowAndDialogsShowNoTurkish() {
    Window w;
    ApplyLanguage(QStringLiteral("English"), w.window.get(), *w.fdm,
                  QStringLiteral(TELVORA_SOURCE_DIR "/Lang"));
    const auto restore = qScopeGuard([&] { ApplyLanguage(QString(), w.window.get(), *w.fdm); });
    w.window->resize(1024, 768);
    w.window->show();
    // Everything the status bar can show, and the message pane with a line of
    // each level, one of them repeated.
    w.window->command(QStringLiteral("btnMesajlar"))->setChecked(true);
    for (const auto level : {MessageLog::Level::Error, MessageLog::Level::Warning,
                             MessageLog::Level::Information, MessageLog::Level::Error})
        w.window->messagePane()->add(level, QStringLiteral("Row %1").arg(int(level)));
    w.window->findChild<StatusAlerts*>()->setHeld(2);
    w.window->findChild<StatusAlerts*>()->setUnseenErrors(3);
    QStringList turkish;
    const auto check = [&](const QString& where, const QStringList& texts) {
        for (const QString& t : texts)
            if (looksTurkish(t)) turkish << where + QStringLiteral(": ") + t;
    };
    // Every ribbon page is visited with every status tab. Events are processed so the window
    // updates before its texts are collected.
    for (int page = 0; page < w.ribbon().tabBar()->count(); ++page) {
        w.ribbon().setCurrentIndex(page);
        for (int tab = 0; tab < w.window->tabDurum()->count(); ++tab) {
            w.window->tabDurum()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            check(QStringLiteral("window"), shownTexts(w.window.get()));
        }
    }
    // Each dialog the commands open is checked under its class name and then rejected.
    MessageBox::setDialogHook([&](QDialog& d) {
        check(d.metaObject()->className(), shownTexts(&d));
        return int(QDialog::Rejected);
    });
    for (const char* command : {"sbGorevler", "sbOtelBaglanti", "sbHakkinda", "sbYetkiSifresi"})
        w.window->command(QString::fromLatin1(command))->trigger();
    // Boxes shown through MessageBox are checked by their text.
    for (const auto& shown : MessageBox::takeShown()) check(QStringLiteral("box"), {shown.text});
    // Duplicates are dropped, so a text seen on many pages is reported once.
    turkish.removeDuplicates();
    QVERIFY2(turkish.isEmpty(), qPrintable(turkish.join(u'\n')));
}

#include "tst_definitions.moc"
