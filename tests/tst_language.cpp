/*
 * Tests cover ApplyLanguage and TextCatalog, which replace the Turkish texts of the main window,
 * its ribbon, the dataset field labels and the program's runtime messages with entries from a .lng
 * file's [Dictionary] section. An empty language name goes back to Turkish. englishDictionary
 * reads the shipped English file, Shown gathers the window controls the dictionaries rename, and
 * encode writes a dictionary in one of three encodings. The chosen language is process-wide state,
 * so tests that change it restore Turkish with a scope guard or a final ApplyLanguage(QString()).
 * Without that, later tests would start in the wrong language. Runtime texts are checked through
 * ShownText, which keeps a text key with its parts so a language change can rebuild the text.
 */
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStringEncoder>
#include <QTabBar>
#include <QTest>
#include <thread>

#include "StoreFixture.h"
#include "WindowFixture.h"
#include "console/GridView.h"
#include "console/LanguageFile.h"
#include "console/ListEdits.h"
#include "console/Ribbon.h"
#include "console/RibbonGroup.h"
#include "console/StatusAlerts.h"
#include "console/StatusFigures.h"
#include "console/UiTexts.h"
#include "core/Cp1254.h"
#include "core/Errors.h"
#include "engine/Texts.h"
#include "settings/IniFile.h"
#include "store/Identifiers.h"

// ShownText must be registered as a metatype to serve as a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(ShownText)

namespace {
// The dictionary is built from the Dictionary section of the English file that ships with the
// sources. Each key listed by keys() is dereferenced without a check, on the expectation that it
// has a value.
QHash<QString, QString> englishDictionary() {
    const IniFile file = IniFile::load(QStringLiteral(TELVORA_SOURCE_DIR "/Lang/English.lng"));
    QHash<QString, QString> dictionary;
    for (const QString& key : file.keys(QStringLiteral("Dictionary")))
        dictionary.insert(key, *file.value(QStringLiteral("Dictionary"), key));
    return dictionary;
}
}  // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void dictionaryRenamesComponentsAndLabels_data();
    void dictionaryRenamesComponentsAndLabels();
    void nameWithoutFileChangesNothing_data();
    void nameWithoutFileChangesNothing();
    void selectorListsTheFolder();
    void emptyEntryReturnsTurkish();
    void runtimeTexts_data();
    void runtimeTexts();
    void everyKeyHasAnEnglishText();
    void engineTextsComeInTheChosenLanguage();
    void shownTextsFollowALanguageChange();
    void windowTextsWithPartsFollowALanguageChange();
    void qtsOwnTextsFollowTheLanguage();
};

namespace {
// What the dictionaries below name on the window.
struct Shown {
    // The controls are looked up once, when the window has just opened, and later checks read them
    // as ApplyLanguage changes their texts.
    explicit Shown(MainWindow& w)
        : window(w),
          btnTarama(w.command(QStringLiteral("btnTarama"))),
          LBLSure(w.findChild<QLabel*>(QStringLiteral("LBLSure"))),
          group(w.ribbonGroup(QStringLiteral("grpFiltre"))),
          tabs(w.tabDurum()) {}
    // Returns the caption of ribbon page i, as shown on the ribbon's tab bar.
    QString pageCaption(int i) const { return window.ribbon()->tabBar()->tabText(i); }

    MainWindow& window;
    QAction* btnTarama;
    QLabel* LBLSure;
    RibbonGroup* group;
    QTabBar* tabs;
};

// "utf-16le" gets the FF FE byte order mark in front, "cp1254" uses the program's own encoder, and
// any other name gives UTF-8 with no mark.
QByteArray encode(const QString& text, const QByteArray& encoding) {
    if (encoding == "utf-16le") {
        QStringEncoder e(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(e.encode(text));
    }
    if (encoding == "cp1254") return Cp1254::encode(text);
    return text.toUtf8();
}

// The btnTarama entry under [Other] must be ignored. Lower-case keys such as grpfiltre test
// matching that ignores case. ".Hint" sets a tooltip, "tSMSJOBS" plus a field name sets a dataset
// label, an empty value empties a text, and keys with no target must raise no error.
const QString kDictionary = QStringLiteral(
    "[Other]\n"
    "btnTarama=Wrong section\n"
    "[Dictionary]\n"
    "RTabIslemler=Gönderim İşleri\n"
    "btnTarama=Start sending\n"
    "btnTarama.Hint=Starts and stops sending\n"
    "NoSuchComponent=x\n"
    "LBLSure=\n"
    "dbg=Grid\n"
    "grpfiltre=Filter\n"
    "tabGonderilecekler=Pending\n"
    "tSMSJOBSGOREVADI=Job name\n"
    "tsmsjobsaktif=Active\n"
    "tSMSJOBSNOSUCHFIELD=x\n");
}  // namespace

void TestLanguage::dictionaryRenamesComponentsAndLabels_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("utf-8") << QByteArray("utf-8");
    QTest::newRow("utf-16le with BOM") << QByteArray("utf-16le");
    QTest::newRow("windows-1254") << QByteArray("cp1254");
}

// The same dictionary is written in each encoding, and every rename must come out the same.
void TestLanguage::dictionaryRenamesComponentsAndLabels() {
    QFETCH(QByteArray, encoding);
    WindowFixture f;
    Shown w(f.open());
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    QDir(f.store.dirPath()).mkdir(QStringLiteral("Lang"));
    const QString dir = f.store.dirPath() + QStringLiteral("/Lang");
    writeBytes(dir + QStringLiteral("/Deneme.lng"), encode(kDictionary, encoding));
    // The guard switches back to Turkish even when a failed check leaves the test early.
    const auto restore = qScopeGuard([&] { ApplyLanguage(QString(), &w.window, *f.fdm); });

    ApplyLanguage(QStringLiteral("Deneme"), &w.window, *f.fdm, dir);

    QCOMPARE(w.pageCaption(0), QStringLiteral("Gönderim İşleri"));
    // Page 1 has no entry, so it keeps its Turkish caption.
    QCOMPARE(w.pageCaption(1), QStringLiteral("Tanımlamalar"));
    QCOMPARE(w.btnTarama->text(), QStringLiteral("Start sending"));
    QCOMPARE(w.btnTarama->toolTip(), QStringLiteral("Starts and stops sending"));
    QCOMPARE(w.LBLSure->text(), QString());
    QCOMPARE(w.group->caption(), QStringLiteral("Filter"));
    QCOMPARE(w.tabs->tabText(0), QStringLiteral("Pending"));
    // The grid has no text to take, so the "dbg" entry changes nothing, not even its object name.
    QCOMPARE(w.window.grid()->objectName(), QStringLiteral("dbg"));  // no text: takes nothing
    const Dataset& jobs = f.fdm->jobs;
    QCOMPARE(jobs.displayLabel(QStringLiteral("GOREVADI")), QStringLiteral("Job name"));
    QCOMPARE(jobs.displayLabel(QStringLiteral("AKTIF")), QStringLiteral("Active"));
    QCOMPARE(jobs.displayLabel(QStringLiteral("SELECTSQL")), QStringLiteral("Seçim Sorgusu"));
    // An entry for an unknown field must not create that field.
    QVERIFY(!jobs.knowsField(QStringLiteral("NOSUCHFIELD")));
    QVERIFY(panel.errors.isEmpty());
}

void TestLanguage::nameWithoutFileChangesNothing_data() {
    QTest::addColumn<QString>("name");
    // None of these names resolves to a file inside Lang. Outside.lng lies one folder above it, so
    // "../Outside" would reach it if the name were followed as a path.
    QTest::newRow("no such file") << "Deutsch";
    QTest::newRow("empty entry") << "";
    QTest::newRow("path out of the folder") << "../Outside";
    QTest::newRow("absolute path") << "/tmp/Outside";
}

void TestLanguage::nameWithoutFileChangesNothing() {
    QFETCH(QString, name);
    WindowFixture f;
    Shown w(f.open());
    const QString dir = f.store.dirPath();
    QDir(dir).mkdir(QStringLiteral("Lang"));
    writeBytes(dir + QStringLiteral("/Outside.lng"),
               "[Dictionary]\nbtnTarama=Outside\ntSMSJOBSGOREVADI=Outside\n");
    ApplyLanguage(name, &w.window, *f.fdm, dir + QStringLiteral("/Lang"));
    // With no usable file, the window and the labels keep their Turkish texts.
    QCOMPARE(w.btnTarama->text(), QStringLiteral("Gönderimi Başlat"));
    QCOMPARE(f.fdm->jobs.displayLabel(QStringLiteral("GOREVADI")), QStringLiteral("Görev Adı"));
}

void TestLanguage::selectorListsTheFolder() {
    QTemporaryDir dir;
    for (const char* file : {"Türkçe.lng", "English.lng", "notlar.txt"})
        writeBytes(dir.filePath(QString::fromUtf8(file)), "[Dictionary]\n");
    // Only .lng files are listed, by base name, after an empty entry that stands for Turkish. A
    // missing folder leaves only that entry.
    QCOMPARE(languageNames(dir.path()),
             QStringList({QString(), QStringLiteral("English"), QStringLiteral("Türkçe")}));
    QCOMPARE(languageNames(dir.filePath(QStringLiteral("missing"))), QStringList{QString()});
}

void TestLanguage::emptyEntryReturnsTurkish() {
    WindowFixture f;
    Shown w(f.open());
    DataModule& fdm = *f.fdm;
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    QDir(f.store.dirPath()).mkdir(QStringLiteral("Lang"));
    const QString dir = f.store.dirPath() + QStringLiteral("/Lang");
    writeBytes(dir + QStringLiteral("/A.lng"), kDictionary.toUtf8());
    writeBytes(dir + QStringLiteral("/B.lng"),
               "[Dictionary]\nbtnTarama=Senden\nText.Running=Sendet ...\n");
    ApplyLanguage(QStringLiteral("A"), &w.window, fdm, dir);
    // Another language: what A changed and B does not is Turkish again.
    ApplyLanguage(QStringLiteral("B"), &w.window, fdm, dir);
    QCOMPARE(w.btnTarama->text(), QStringLiteral("Senden"));
    // The Turkish tooltip is the same as the Turkish caption, "Gönderimi Başlat".
    QCOMPARE(w.btnTarama->toolTip(), QStringLiteral("Gönderimi Başlat"));
    QCOMPARE(w.pageCaption(0), QStringLiteral("İşlemler"));
    QCOMPARE(fdm.jobs.displayLabel(QStringLiteral("GOREVADI")), QStringLiteral("Görev Adı"));
    QCOMPARE(Texts::kRunning.text(), QStringLiteral("Sendet ..."));
    // appliedLanguageFile reports the absolute path of the file in use, and below it is empty once
    // Turkish returns.
    QCOMPARE(appliedLanguageFile(), QFileInfo(dir + QStringLiteral("/B.lng")).absoluteFilePath());

    ApplyLanguage(QString(), &w.window, fdm, dir);
    QCOMPARE(w.btnTarama->text(), QStringLiteral("Gönderimi Başlat"));
    // LBLSure, which A had emptied, shows its Turkish text again.
    QCOMPARE(w.LBLSure->text(), QStringLiteral("Süre : 30 sn"));
    QCOMPARE(w.group->caption(), QStringLiteral("Filtre"));
    QCOMPARE(w.tabs->tabText(0), QStringLiteral("Gönderilecekler"));
    QVERIFY(TextCatalog::isTurkish());
    QCOMPARE(Texts::kRunning.text(), Texts::kRunning.turkishText());
    QVERIFY(appliedLanguageFile().isEmpty());
}

// Texts the program shows with their parts, in English and in Turkish.
void TestLanguage::runtimeTexts_data() {
    // shown holds a text key and its parts. text() fills the parts into the text of the language
    // in use when it is called.
    QTest::addColumn<ShownText>("shown");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("turkish");
    const QString error = QStringLiteral("Bağlantı kurulamadı");
    QTest::newRow("state") << ShownText{Texts::kRunning} << "Sending on ..."
                           << "Gönderim Aktif ...";
    // The two blanks in the Turkish caption are kept as they are.
    QTest::newRow("caption with two blanks") << ShownText{Texts::kCaptionStop} << "Stop Sending"
                                             << "Gönderimi  Durdur";
    QTest::newRow("interval") << ShownText{Texts::kInterval, {"45"}} << "Interval : 45 s."
                              << "Süre : 45 sn.";
    QTest::newRow("a leading blank stays")
        << ShownText{Texts::kNothingToSend} << " : No messages to send"
        << " : Gönderilecek Kayıt Bulunumadı";
    QTest::newRow("typing counter") << ShownText{Texts::kPartsLeft, {"150", "1", "GSM 7-bit"}}
                                    << "Left: 150 | parts: 1 (GSM 7-bit)"
                                    << "Kalan: 150 | 1 parça (GSM 7-bit)";
    QTest::newRow("status bar: today")
        << ShownText{FigureTexts::kToday, {"12", "14"}} << "Today: 12 (14 parts)"
        << "Bugün: 12 (14 parça)";
    QTest::newRow("status bar: unseen errors")
        << ShownText{AlertTexts::kUnseen, {"4"}} << "4 new errors"
        << "4 yeni hata";
    QTest::newRow("status bar: an error, its text as it came")
        << ShownText{FigureTexts::kError, {error}} << "Error: " + error << "Hata: " + error;
    // The first part is the literal "%2" and the second is 7. The result shows that a filled-in
    // part is not scanned again, so "%2" stays in the text.
    QTest::newRow("a part holding %2 stays as it is")
        << ShownText{WindowTexts::kCallWaiting, {"%2", "7"}}
        << "Row %2 is being sent, waiting 7 s for the answer"
        << "Kayıt %2 gönderiliyor, yanıt 7 sn'dir bekleniyor";
    QTest::newRow("a plain text stays") << ShownText::plain(error) << error << error;
}

void TestLanguage::runtimeTexts() {
    QFETCH(ShownText, shown);
    QFETCH(QString, english);
    QFETCH(QString, turkish);
    // set replaces the whole catalog with the English entries. clear empties it, which brings back
    // the built-in Turkish texts.
    TextCatalog::set(englishDictionary());
    QCOMPARE(shown.text(), english);
    TextCatalog::clear();
    QCOMPARE(shown.text(), turkish);
}

// Every text key the program's sources ask for has an English text.
void TestLanguage::everyKeyHasAnEnglishText() {
    QSet<QString> english;
    // The keys are put in lower case, so keys from textKeysInSources are compared in lower case
    // too.
    for (const QString& key : englishDictionary().keys()) english.insert(key.toLower());
    const QHash<QString, QStringList> used =
        textKeysInSources(QStringLiteral(TELVORA_SOURCE_DIR "/src"));
    QVERIFY(used.size() > 50);  // the pattern still finds the program's keys
    QStringList missing;
    for (auto it = used.begin(); it != used.end(); ++it)
        if (!english.contains(it.key()))
            missing << it.value().first() + QStringLiteral(": ") + it.key();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

// The engine writes its messages in the chosen language, from any thread;
// Turkish again once the language is cleared.
void TestLanguage::engineTextsComeInTheChosenLanguage() {
    // Returns the message of the OperatorError that requireIdentifier throws for "SMS;--", or an
    // empty string if nothing is thrown.
    const auto refusedName = [] {
        try {
            requireIdentifier(QStringLiteral("SMS;--"), IdentifierRole::StatusField);
        } catch (const OperatorError& e) {
            return e.message();
        }
        return QString();
    };
    const auto write = [&] {
        return QStringList{
            Texts::totalSent(3) + Texts::refusedCount(1),
            Texts::rowHeld(QStringLiteral("49"), QStringLiteral("Red")),
            Texts::notMobile(QString(), QStringLiteral("kısa")),
            Texts::kNothingToSend.text(),
            Texts::providerUnreachable(Texts::unreachableReason(Unreachable::TlsRefused),
                                       QStringLiteral("SSL peer certificate was not OK")),
            Texts::unreachableStatus(Texts::unreachableReason(Unreachable::TimedOut)) +
                Texts::totalSent(0),
            refusedName()};
    };
    // The Turkish texts are taken before the English catalog is set, for the last comparison.
    const QStringList turkish = write();
    TextCatalog::set(englishDictionary());
    QStringList fromThread;
    // The English catalog set on the main thread must apply inside a thread the catalog was never
    // touched from. join finishes before fromThread is read.
    std::thread([&] { fromThread = write(); }).join();
    QCOMPARE(fromThread,
             (QStringList{" 3 SMS sent in total... (1 SMS refused by the provider)",
                          "Row 49 is held: it will not be sent until the operator sends it again "
                          "(telvora --release 49). Last error: Red",
                          "Cannot be a mobile number: kısa", " : No messages to send",
                          "The SMS provider cannot be reached (no secure connection (TLS): the "
                          "certificate was not accepted); it will be tried again in the next "
                          "cycle. Details: SSL peer certificate was not OK",
                          " The SMS provider cannot be reached (the server did not answer in "
                          "time); 0 SMS sent in total...",
                          "Invalid status field name: \"SMS;--\" (letters, digits, _, $, # may be "
                          "used; other characters inside square brackets)"}));
    TextCatalog::clear();
    QCOMPARE(write(), turkish);
    QVERIFY(turkish[1].startsWith(u"Kayıt 49 bekletiliyor"));
}

// A component keeps its text's key and parts: a language change shows it
// again, its parts as they were, and a plain text as it was.
void TestLanguage::shownTextsFollowALanguageChange() {
    // relocalize walks the children of root and rebuilds each text that was set through
    // setLocalizedText or setLocalizedToolTip.
    QWidget root;
    auto* label = new QLabel(&root);
    auto* action = new QAction(&root);
    auto* plain = new QLabel(&root);
    setLocalizedText(label, Texts::kInterval, {"30"});
    // The parts are "%2" and 7, so the English tooltip becomes "Today: %2 (7 parts)" and the
    // literal %2 is not replaced.
    setLocalizedToolTip(label, FigureTexts::kToday, {"%2", "7"});
    setLocalizedText(action, Texts::kCaptionStart);
    setLocalizedText(plain, ShownText::plain(QStringLiteral("Gönderim Aktif ...")));
    // The lower-case key "text.captionstart" still matches the key of kCaptionStart.
    TextCatalog::set({{"Text.Interval", "Interval : %1 s."},
                      {"text.captionstart", "Start"},
                      {"Text.FigureToday", "Today: %1 (%2 parts)"},
                      {"Text.Running", "Sending on ..."}});
    relocalize(&root);
    QCOMPARE(label->text(), QStringLiteral("Interval : 30 s."));
    QCOMPARE(label->toolTip(), QStringLiteral("Today: %2 (7 parts)"));
    QCOMPARE(action->text(), QStringLiteral("Start"));
    QCOMPARE(plain->text(), QStringLiteral("Gönderim Aktif ..."));
    // Setting a text while English is active shows it in English at once, with its new part.
    setLocalizedText(label, Texts::kInterval, {"60"});
    QCOMPARE(label->text(), QStringLiteral("Interval : 60 s."));
    TextCatalog::clear();
    relocalize(&root);
    QCOMPARE(label->text(), QStringLiteral("Süre : 60 sn."));
    QCOMPARE(label->toolTip(), QStringLiteral("Bugün: %2 (7 parça)"));
    QCOMPARE(action->text(), Texts::kCaptionStart.turkishText());
}

// On the window: the engine's interval and the status bar's figures, shown
// before English is chosen, come again in English with their figures, and
// back in Turkish.
void TestLanguage::windowTextsWithPartsFollowALanguageChange() {
    // The interval setting of 45 seconds feeds the LBLSure text, and the credentials let the
    // window start with these settings.
    WindowFixture f({{"SMS", "SMS Username", "otel"},
                     {"SMS", "SMS Password", "gizli"},
                     {"Acilis", "Tarama Otomatik Aktif", "0"},
                     {"Tarama", "Veritabanı Kontral Aralığı (Sn)", "45"}});
    // Three pending rows give "Bekleyen: 3" in the status bar figures.
    f.addRows(3);
    MainWindow& w = f.show();
    const auto restore = qScopeGuard([&] { ApplyLanguage(QString(), &w, *f.fdm); });
    QLabel* interval = w.findChild<QLabel*>(QStringLiteral("LBLSure"));
    // The window fills these texts through the event loop after it is shown, so the checks wait
    // for them.
    QTRY_COMPARE(interval->text(), QStringLiteral("Süre : 45 sn."));
    QTRY_VERIFY(w.figuresText().startsWith(u"Bekleyen: 3 | Bugün: 0 (0 parça)"));
    // The Turkish figures are kept to show that the return to Turkish restores them exactly.
    const QString figures = w.figuresText();

    ApplyLanguage(QStringLiteral("English"), &w, *f.fdm, TELVORA_SOURCE_DIR "/Lang");
    QCOMPARE(interval->text(), QStringLiteral("Interval : 45 s."));
    // The interval's tooltip is rebuilt with its figure too, not only its text.
    QCOMPARE(interval->toolTip(), QStringLiteral("Interval : 45 s."));
    QCOMPARE(w.figuresText(),
             QStringLiteral("Pending: 3 | Today: 0 (0 parts) | Next: - | Last: -"));

    ApplyLanguage(QString(), &w, *f.fdm);
    QCOMPARE(interval->text(), QStringLiteral("Süre : 45 sn."));
    QCOMPARE(w.figuresText(), figures);
}

// Qt's own dialogs and menus (the file chooser, a scroll bar's menu) speak the
// window's language: Turkish by default, English with the English file.
void TestLanguage::qtsOwnTextsFollowTheLanguage() {
    WindowFixture f;
    MainWindow& w = f.open();
    DataModule& fdm = *f.fdm;
    // Qt's own translations are looked up under the QScrollBar context, which ApplyLanguage must
    // switch along with the program's texts.
    const auto scrollLeft = [] { return QCoreApplication::translate("QScrollBar", "Scroll left"); };
    ApplyLanguage(QString(), &w, fdm);
    QCOMPARE(scrollLeft(), QStringLiteral("Sola kaydır"));
    ApplyLanguage(QStringLiteral("English"), &w, fdm, TELVORA_SOURCE_DIR "/Lang");
    QCOMPARE(scrollLeft(), QStringLiteral("Scroll left"));
    // qtLanguageCode maps a dictionary name to Qt's language code. An unknown name gives an empty
    // code.
    QCOMPARE(qtLanguageCode(QStringLiteral("German")), QStringLiteral("de"));
    QCOMPARE(qtLanguageCode(QStringLiteral("Klingonca")), QString());
    // Switches back to Turkish so later tests start from the default language.
    ApplyLanguage(QString(), &w, fdm);
}

// QTEST_MAIN creates the application that the windows and QCoreApplication::translate need, then
// runs every private slot.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
