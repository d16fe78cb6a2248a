/*
 * Exercises the settings layer against real files in a fresh temporary folder for each test. It
 * checks that readSetting fills in missing keys with their defaults, and it covers writeSetting
 * and peekSetting, loadStartupSettings into AppSettings, and where settings and language files are
 * looked for. It also checks that SettingsOverlay keeps reads and writes off the disk. Tests that
 * count operator messages construct a ScopedOperatorPanel over panel_ and then inspect
 * panel_.messages. Several tests depend on timing: a missing key is written back only into a file
 * that is still, so tests call makeStill before expecting the file to grow.
 */
#include <sys/mount.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "core/FileWriter.h"
#include "settings/AppSettings.h"
#include "settings/IniFile.h"
#include "settings/Locations.h"
#include "settings/Settings.h"

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readWithDefault_data();
    void readWithDefault();
    void bareNameLivesBesideTheExecutable();
    void unwritablePlaceShowsErrorAndReturnsDefault();
    void firstStartWritesKeysInLoadOrder();
    void updateTableDefaultsOnlyWhileMissing();
    void overlayLeavesTheFileAsItIs();
    void settingsPlace_data();
    void settingsPlace();
    void languageFileLookup();
    void editWhileRunningIsSeen_data();
    void editWhileRunningIsSeen();
    void halfWrittenFileIsNotWrittenOver();
    void failingWriteLeavesTheOldFileWhole();
    void previousVersionsFileLoadsAsItIs();

private:
    // Every test's settings file sits inside its own temporary folder, so no test sees a file left
    // by another.
    QString path() const { return dir_->filePath(QStringLiteral("Telvora.Ini")); }
    // Replaced in init before each test function and each data row; the old QTemporaryDir removes
    // its folder and everything in it when it is destroyed.
    std::unique_ptr<QTemporaryDir> dir_;
    // Reset in init so message and error counts start at zero for every test.
    RecordingPanel panel_;
};

void TestSettings::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    panel_ = RecordingPanel();
}

// Each row gives the file bytes before a read of S/K with default "def", the value expected, and
// the exact bytes afterwards; an empty before means no file exists. In the marker row a stored
// value is treated as absent and replaced by the default.
void TestSettings::readWithDefault_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("missing key writes its default")
        << QByteArray("[S]\nother=1\n") << "def" << QByteArray("[S]\nother=1\nK=def\n");
    QTest::newRow("missing file is created") << QByteArray() << "def" << QByteArray("[S]\nK=def\n");
    QTest::newRow("empty value stays empty")
        << QByteArray("[S]\nK=\n") << "" << QByteArray("[S]\nK=\n");
    QTest::newRow("marker value counts as missing")
        << QByteArray("[S]\nK=xyz123\n") << "def" << QByteArray("[S]\nK=def\n");
    // Spaces around the key and the value are trimmed on read, and the file keeps its spacing
    // because nothing was missing.
    QTest::newRow("present value is read, file untouched")
        << QByteArray("[S]\nK = v \n") << "v" << QByteArray("[S]\nK = v \n");
}

void TestSettings::readWithDefault() {
    QFETCH(QByteArray, before);
    QFETCH(QString, expected);
    QFETCH(QByteArray, after);
    ScopedOperatorPanel scope(panel_);
    // makeStill is needed because defaults are written back only into a still file; without it the
    // after bytes would not match.
    if (!before.isEmpty()) {
        writeBytes(path(), before);
        makeStill(path());
    }
    QCOMPARE(readSetting(path(), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")),
             expected);
    QCOMPARE(readBytes(path()), after);
    // A read that succeeds, with or without a write-back, must raise no operator message.
    QVERIFY(panel_.messages.isEmpty());
}

// A bare name resolves beside the executable with .Ini appended. That file lies outside the
// temporary folder, so it is removed before and after the test to keep runs independent.
void TestSettings::bareNameLivesBesideTheExecutable() {
    const QString name = QStringLiteral("TelvoraBareNameTest");
    const QString expected =
        QDir(QCoreApplication::applicationDirPath()).filePath(name + QStringLiteral(".Ini"));
    QFile::remove(expected);
    QCOMPARE(resolveSettingsPath(name), expected);
    QCOMPARE(readSetting(name, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")),
             QStringLiteral("v"));
    // The read of the missing key created the file by writing the default there.
    QVERIFY(QFile::exists(expected));
    QFile::remove(expected);
}

// The folder part of the path does not exist, so every attempt to write the default back fails,
// yet the read still returns the default.
void TestSettings::unwritablePlaceShowsErrorAndReturnsDefault() {
    ScopedOperatorPanel scope(panel_);
    const QString unwritable = dir_->filePath(QStringLiteral("no-such-folder/Telvora.Ini"));
    for (int attempt = 0; attempt < 2; ++attempt)
        QCOMPARE(
            readSetting(unwritable, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
            QStringLiteral("d"));
    // The key stays missing, so every read shows the message again.
    QCOMPARE(panel_.messages.size(), 2);
    // Each message starts with the fixed prefix and the full path; the failure reason follows.
    for (const QString& m : panel_.messages)
        QVERIFY2(m.startsWith(QStringLiteral("Unable to write to %1: ").arg(unwritable)),
                 qPrintable(m));
    writeSetting(unwritable, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("x"));
    QCOMPARE(panel_.messages.size(), 3);  // a write that was not kept is said too
}

// On an empty folder every start-up key is written with its default, section by section in the
// order the loader reads them, so changing the order of the loader's reads changes this text. The
// returned "0" equals the value written for the last key; previousVersionsFileLoadsAsItIs shows
// the same link with "1".
void TestSettings::firstStartWritesKeysInLoadOrder() {
    AppSettings s;
    QCOMPARE(loadStartupSettings(s, path()), QStringLiteral("0"));
    const QString expected = QStringLiteral(
        "[Veritabani]\n"
        "SMS Table name=SMS\n"
        "SMS Table gönderildidurumu (int) Field Name=DURUM\n"
        "SMS Table telefon Field Name (text)=TEL\n"
        "SMS Table mesaj Field Name (text)=MESAJ\n"
        "SMS Table Key Field Name=ID\n"
        "SMS Table tarih Field Name (text)=GTARIH\n"
        "SMS Table Durum Update Table Name=SMS\n"
        "[SMS]\n"
        "SMS Username=\n"
        "SMS Password=\n"
        "SMS Sender=\n"
        "SMS Account Number=\n"
        "SMS Short Number=\n"
        "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)=1\n"
        "URL Post SMS Aktif=0\n"
        "FastSMS Yeni Versiyon Aktif=0\n"
        "[Guncelleme]\n"
        "Tablolar Yaratıldı=0\n");
    // Decoded as UTF-8 because some key names contain non-ASCII letters.
    QCOMPARE(QString::fromUtf8(readBytes(path())), expected);
    QCOMPARE(s.tableName, QStringLiteral("SMS"));
    QCOMPARE(s.updateTableName, QStringLiteral("SMS"));
    QCOMPARE(s.providerSelector, QStringLiteral("1"));
    QVERIFY(!s.urlPostActive);
}

// A key that is present but empty does not get the default: updateTableName stays empty, while
// tableName takes the file's value and "1" reads as true for urlPostActive.
void TestSettings::updateTableDefaultsOnlyWhileMissing() {
    writeBytes(path(),
               "[Veritabani]\nSMS Table name=MESAJLAR\nSMS Table Durum Update Table Name=\n"
               "[SMS]\nURL Post SMS Aktif=1\n");
    AppSettings s;
    loadStartupSettings(s, path());
    QCOMPARE(s.tableName, QStringLiteral("MESAJLAR"));
    QCOMPARE(s.updateTableName, QString());  // present and empty: marking in place
    QVERIFY(s.urlPostActive);
}

// While a SettingsOverlay exists, reads see the file plus values set on the overlay, and writes go
// to the overlay and show in both read and peek. Missing keys return defaults without being
// written, and a start-up load of an absent file does not create it.
void TestSettings::overlayLeavesTheFileAsItIs() {
    const QByteArray before = "[S]\nK=v\n";
    writeBytes(path(), before);
    const QString missing = dir_->filePath(QStringLiteral("Missing.Ini"));
    {
        SettingsOverlay overlay;
        overlay.set(QStringLiteral("S"), QStringLiteral("Preset"), QStringLiteral("p"));
        QCOMPARE(readSetting(path(), "S", "K", "d"), QStringLiteral("v"));
        QCOMPARE(readSetting(path(), "S", "New", "d"), QStringLiteral("d"));
        // Section and key match regardless of case, and the default first given for a missing key
        // is remembered, so asking again with "other" still yields "d".
        QCOMPARE(readSetting(path(), "s", "new", "other"), QStringLiteral("d"));  // kept
        QCOMPARE(readSetting(path(), "S", "Preset", "d"), QStringLiteral("p"));
        writeSetting(path(), "S", "K", "w");
        QCOMPARE(readSetting(path(), "S", "K", "d"), QStringLiteral("w"));
        QCOMPARE(peekSetting(path(), "S", "K"), QStringLiteral("w"));
        AppSettings s;
        QCOMPARE(loadStartupSettings(s, missing), QStringLiteral("0"));
        QCOMPARE(s.tableName, QStringLiteral("SMS"));
    }
    // Nothing reached the disk: not the preset, not the write of "w", and not the defaults.
    QCOMPARE(readBytes(path()), before);
    QVERIFY(!QFile::exists(missing));
    // Without the overlay, defaults are written again (into a still file).
    makeStill(path());
    QCOMPARE(readSetting(path(), "S", "New", "d"), QStringLiteral("d"));
    // The default is appended at the end of its section.
    QCOMPARE(readBytes(path()), QByteArray("[S]\nK=v\nNew=d\n"));
}

// Each row gives an executable folder and whether the settings file belongs beside it. A writable
// folder keeps it there; the /usr/bin row and the missing folder both fall back to
// telvora/Telvora.Ini under the config folder passed in.
void TestSettings::settingsPlace_data() {
    QTest::addColumn<QString>("executableDir");
    QTest::addColumn<bool>("beside");
    QTest::newRow("writable folder: beside the program") << QDir::tempPath() << true;
    QTest::newRow("installed under /usr") << "/usr/bin" << false;
    QTest::newRow("missing folder") << "/nonexistent/telvora" << false;
}

// Both folders are arguments, so the choice is tested without touching the real executable folder
// or home folder.
void TestSettings::settingsPlace() {
    QFETCH(QString, executableDir);
    QFETCH(bool, beside);
    const QString config = QStringLiteral("/home/resepsiyon/.config");
    QCOMPARE(settingsPathFor(executableDir, config),
             beside ? QDir(executableDir).filePath("Telvora.Ini")
                    : config + QStringLiteral("/telvora/Telvora.Ini"));
}

// Lang beside the program first, then the installed folder.
void TestSettings::languageFileLookup() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Lang");
    QCOMPARE(languageFolders(), (QStringList{beside, "/usr/share/telvora/Lang"}));
    const QString name = QStringLiteral("TelvoraLookupTest");
    // With no matching .lng file in either folder, the lookup returns an empty string.
    QCOMPARE(languageFilePath(name), QString());
    // The Lang folder beside the executable is made for the test. rmdir removes only an empty
    // folder, so a Lang folder that already held other files stays.
    QDir().mkpath(beside);
    writeBytes(beside + "/" + name + ".lng", "[Dictionary]\n");
    QCOMPARE(languageFilePath(name), beside + "/" + name + ".lng");
    QFile::remove(beside + "/" + name + ".lng");
    QDir().rmdir(beside);
}

// Settings are read for every message from a cache of the parsed file; an
// edit of the same size must still be seen, however soon it comes and even
// when the editor puts the modification time back.
void TestSettings::editWhileRunningIsSeen_data() {
    QTest::addColumn<bool>("stillFirst");  // the file unchanged for a while before the edit
    QTest::addColumn<bool>("timeRestored");
    QTest::newRow("at once") << false << false;
    QTest::newRow("after a still moment") << true << false;
    QTest::newRow("after a still moment, time put back") << true << true;
}

void TestSettings::editWhileRunningIsSeen() {
    QFETCH(bool, stillFirst);
    QFETCH(bool, timeRestored);
    const auto read = [&] {
        return readSetting(path(), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d"));
    };
    // Newly written, so its status change is recent; in the "at once" row the cache does not yet
    // keep it.
    writeBytes(path(), "[S]\nK=1\n");
    // The cache keeps a file whose status change is over a second old; no
    // event marks that, and a set time moves the change time to now.
    if (stillFirst)
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(path()).metadataChangeTime().msecsTo(QDateTime::currentDateTime()) > 1100,
            10000);
    QCOMPARE(read(), QStringLiteral("1"));
    // In the still rows this read can come from the cache, so the edit below has to be noticed
    // despite a cached copy.
    QCOMPARE(read(), QStringLiteral("1"));
    const QDateTime modified = QFileInfo(path()).lastModified();
    {
        QFile f(path());  // in place: same file, same size
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write("[S]\nK=2\n");
        if (timeRestored) QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Expected in all three rows: the size is unchanged, and in the last row so is the
    // modification time, so neither reveals the edit by itself.
    QCOMPARE(read(), QStringLiteral("2"));
}

// An editor that rewrites the file in place shows it short for a moment:
// missing keys are written only once the file is still and not shorter than
// at the read before.
void TestSettings::halfWrittenFileIsNotWrittenOver() {
    ScopedOperatorPanel scope(panel_);
    const auto read = [&](const char* key) {
        return readSetting(path(), QStringLiteral("S"), QString::fromLatin1(key),
                           QStringLiteral("d"));
    };
    const QByteArray whole = "[S]\nA=1\nB=2\nC=3\n";
    writeBytes(path(), whole);
    makeStill(path());
    QCOMPARE(read("A"), QStringLiteral("1"));
    // Two half-written cases are checked. In the first the short file is not still; in the second
    // it is still but 8 bytes long against 16 at the previous read. Either condition alone must
    // block the write-back of B.
    for (const bool timeKept : {false, true}) {
        writeBytes(path(), "[S]\nA=1\n");  // half-written
        if (timeKept) makeStill(path());   // shorter than at the read before
        QCOMPARE(read("B"), QStringLiteral("d"));
        QCOMPARE(readBytes(path()), QByteArray("[S]\nA=1\n"));
        // Restoring the whole file and reading once sets the remembered size back to 16 bytes
        // before the next pass.
        writeBytes(path(), whole);
        makeStill(path());
        QCOMPARE(read("A"), QStringLiteral("1"));
    }
    writeBytes(path(), whole);  // the editor is done
    QCOMPARE(read("B"), QStringLiteral("2"));
    // The rewrite has just happened, so N comes back as its default but is not written yet.
    QCOMPARE(read("N"), QStringLiteral("d"));
    QCOMPARE(readBytes(path()), whole);
    // Now the file is still and no shorter than before, so N=d is appended.
    makeStill(path());
    QCOMPARE(read("N"), QStringLiteral("d"));
    QCOMPARE(readBytes(path()), whole + "N=d\n");
    QVERIFY(panel_.messages.isEmpty());
}

namespace {
// A small file system of its own, full: a tmpfs where this process may mount
// one (root), otherwise writes refused after a few bytes.
class FullFileSystem {
public:
    // Mounting needs privilege. mounted_ records whether it worked, and on failure dir stays an
    // ordinary folder.
    explicit FullFileSystem(const QString& dir) : dir_(dir) {
        QDir().mkpath(dir);
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=16k") == 0;
    }
    // Fills what is left; from now on writes fail.
    void fill() {
        // Without a mount, no disk can fill up, so writes are capped with
        // setFileWriteLimitForTests(0) instead.
        if (!mounted_) {
            setFileWriteLimitForTests(0);
            return;
        }
        QFile filler(dir_ + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly)) qFatal("cannot fill %s", qPrintable(dir_));
        const QByteArray block(1024, 'x');
        // Writes 1 KiB blocks until a write falls short or a flush fails, which uses up the 16k
        // tmpfs.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // Lifts the limit with -1, then detaches the mount lazily so it goes even if something still
    // uses it; QTemporaryDir later removes the folder.
    ~FullFileSystem() {
        setFileWriteLimitForTests(-1);
        if (mounted_) ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QString dir_;
    bool mounted_ = false;
};
}  // namespace

// A full disk: the write is reported, and the old file stays whole (an
// unchecked commit would leave an empty file behind).
void TestSettings::failingWriteLeavesTheOldFileWhole() {
    ScopedOperatorPanel scope(panel_);
    FullFileSystem fs(dir_->filePath(QStringLiteral("full")));
    if (!fs.mounted()) qInfo("no tmpfs here: the write failure is injected");
    const QString ini = dir_->filePath(QStringLiteral("full/Telvora.Ini"));
    // Written before the disk is full, so this creates the file, with owner-only mode 0600.
    writeSetting(ini, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("eski"));
    const QByteArray before = readBytes(ini);
    QCOMPARE(before, QByteArray("[S]\nK=eski\n"));
    QCOMPARE(fileMode(ini), 0600);
    fs.fill();
    // 8000 characters cannot fit, so this write must fail while the old file stays as it was.
    writeSetting(ini, QStringLiteral("S"), QStringLiteral("K"), QString(8000, u'y'));
    QCOMPARE(readBytes(ini), before);
    QCOMPARE(panel_.messages.size(), 1);
    QVERIFY2(panel_.messages.first().startsWith(QStringLiteral("Unable to write to ") + ini),
             qPrintable(panel_.messages.first()));
    // After the failure, no file matching Telvora.Ini.* may remain in the folder.
    QCOMPARE(QDir(dir_->filePath(QStringLiteral("full")))
                 .entryList({QStringLiteral("Telvora.Ini.*")}, QDir::Files),
             QStringList());
}

// A settings file as an installed earlier version left it (CRLF, its own
// section order, every start-up key filled in) is read as it stands and not
// written over.
void TestSettings::previousVersionsFileLoadsAsItIs() {
    const QByteArray before =
        "[Guncelleme]\r\nTablolar Yarat\xc4\xb1ld\xc4\xb1=1\r\n"
        "[Veritabani]\r\n"
        "ConnectionStr=Provider=SQLOLEDB.1;Data Source=OTELSRV;Initial Catalog=FO;User ID=sms\r\n"
        "SMS Table name=SMSKUYRUK\r\n"
        "SMS Table g\xc3\xb6nderildidurumu (int) Field Name=GONDERILDI\r\n"
        "SMS Table telefon Field Name (text)=CEPTEL\r\n"
        "SMS Table mesaj Field Name (text)=METIN\r\n"
        "SMS Table Key Field Name=KAYITID\r\n"
        "SMS Table tarih Field Name (text)=\r\n"
        "SMS Table Durum Update Table Name=\r\n"
        "[SMS]\r\nSMS Username=otel\r\nSMS Password=gizli\r\nSMS Sender=OTEL\r\n"
        "SMS Account Number=12\r\nSMS Short Number=3\r\n"
        "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)=2\r\nURL Post SMS Aktif=1\r\n"
        "FastSMS Yeni Versiyon Aktif=1\r\n"
        "[Tarama]\r\nVeritaban\xc4\xb1 Kontral Aral\xc4\xb1\xc4\x9f\xc4\xb1 (Sn)=60\r\n"
        "[Gorunum]\r\nTema=Caramel\r\n";
    writeBytes(path(), before);
    AppSettings s;
    // Returns "1", the value this file holds under Guncelleme.
    QCOMPARE(loadStartupSettings(s, path()), QStringLiteral("1"));
    const QStringList read = {s.tableName,       s.statusField, s.phoneField,      s.messageField,
                              s.keyField,        s.dateField,   s.updateTableName, s.userName,
                              s.password,        s.sender,      s.accountNumber,   s.shortNumber,
                              s.providerSelector};
    // Values that are present but empty stay empty, and the extra key and sections do not disturb
    // the load.
    QCOMPARE(read, (QStringList{"SMSKUYRUK", "GONDERILDI", "CEPTEL", "METIN", "KAYITID", "", "",
                                "otel", "gizli", "OTEL", "12", "3", "2"}));
    QVERIFY(s.urlPostActive);
    // Byte-identical, CRLF included: every start-up key is present, so nothing is written.
    QCOMPARE(readBytes(path()), before);
    QVERIFY(panel_.errors.isEmpty());
}

// No GUI application object is created; the settings code runs with QCoreApplication.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
