/*
 * Builds the Debian packages with cpack in initTestCase and checks them from outside. dpkg-deb
 * lists the contents and control fields, both packages are unpacked together into one root, and
 * the unpacked binaries are run and inspected with readelf, lintian, hardening-check and
 * systemd-analyze. out_ holds everything written, and deb_ and simDeb_ hold the paths initTestCase
 * found, so every other test depends on it having passed. The three tests that need an optional
 * tool skip when it is missing, while a failing dpkg-deb or readelf aborts the run.
 */
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ProviderSim.h"
#include "TestSupport.h"
#include "settings/Settings.h"

// The Debian package as cpack makes it: contents, control data, and the
// unpacked program checking a settings file of its own.
class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void contents();
    void controlData();
    void unpackedProgramRuns();
    void windowLibrariesOnlyInTheModule();
    void lintianFindsNoError();
    void binariesCarryHardening();
    void unitIsHardened();

private:
    // Returns dpkg-deb's standard output; a nonzero exit stops the whole run with qFatal instead
    // of failing one test.
    QString dpkgDeb(const QStringList& args);
    QString unpacked();

    // Removed with its contents when the test object goes: the packages, the extracted control
    // files and the unpacked root.
    QTemporaryDir out_;
    QString deb_;
    QString simDeb_;
};

namespace {
// Comes from the build and is used both in the package file names and in the expected Version
// field.
const QString kVersion = QStringLiteral(TELVORA_VERSION);
}

QString TestPackage::dpkgDeb(const QStringList& args) {
    const ProcessRun r = runProcess(QStringLiteral("dpkg-deb"), args);
    if (r.status != 0) qFatal("dpkg-deb %s: %s", qPrintable(args.join(' ')), qPrintable(r.err));
    return r.out;
}

void TestPackage::initTestCase() {
    // -B writes the packages into out_, so their names below are predicted from kVersion and
    // amd64; on a mismatch cpack's output is shown.
    const ProcessRun r =
        runProcess(QStringLiteral(CPACK_COMMAND),
                   {"-G", "DEB", "-B", out_.path(), "--config", BUILD_DIR "/CPackConfig.cmake"});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    deb_ = out_.filePath(QStringLiteral("telvora_%1_amd64.deb").arg(kVersion));
    simDeb_ = out_.filePath(QStringLiteral("telvora-provider-sim_%1_amd64.deb").arg(kVersion));
    QVERIFY2(QFileInfo::exists(deb_), qPrintable(r.out));
    QVERIFY2(QFileInfo::exists(simDeb_), qPrintable(r.out));
}

// Both packages unpacked into one root, once.
QString TestPackage::unpacked() {
    const QString root = out_.filePath(QStringLiteral("root"));
    // The existence of root marks the unpack as done, so every later call returns the same tree
    // without running dpkg-deb again.
    if (!QFileInfo::exists(root)) {
        dpkgDeb({"-x", deb_, root});
        dpkgDeb({"-x", simDeb_, root});
    }
    return root;
}

void TestPackage::contents() {
    const QString listing = dpkgDeb({"-c", deb_});
    // MODULE_DIR is an absolute path, and the leading "." turns it into the form the dpkg-deb
    // listing uses.
    QStringList expected = {
        "./usr/bin/telvora",
        "." MODULE_DIR "/telvora-window.so",
        "./usr/share/telvora/Telvora.Ini",
        "./usr/share/applications/telvora.desktop",
        "./usr/share/icons/hicolor/scalable/apps/telvora.svg",
        "./usr/share/man/man1/telvora.1.gz",
        "./lib/systemd/system/telvora.service",
        "./usr/share/doc/telvora/copyright",
        "./usr/share/doc/telvora/changelog.gz",
    };
    // Whatever language files the checkout has.
    for (const QString& lng : QDir(SOURCE_DIR "/Lang").entryList({"*.lng"}, QDir::Files))
        expected << "./usr/share/telvora/Lang/" + lng;
    // Each path must follow a space and end a listing line, so a path that merely begins or ends
    // with it does not count.
    for (const QString& path : expected)
        QVERIFY2(listing.contains(u' ' + path + u'\n'), qPrintable(path));
    // The simulator is a package of its own.
    QVERIFY(!listing.contains(QStringLiteral("provider-sim")));
    const QString sim = dpkgDeb({"-c", simDeb_});
    for (const char* path :
         {"./usr/bin/telvora-provider-sim", "./usr/share/man/man1/telvora-provider-sim.1.gz",
          "./usr/share/doc/telvora-provider-sim/copyright"})
        QVERIFY2(sim.contains(u' ' + QString::fromLatin1(path) + u'\n'), path);
}

void TestPackage::controlData() {
    // The comparison expects exactly these three fields, in this order, each on its own line.
    QCOMPARE(dpkgDeb({"-f", deb_, "Package", "Version", "Architecture"}),
             QStringLiteral("Package: telvora\nVersion: %1\nArchitecture: amd64\n").arg(kVersion));
    // dpkg-shlibdeps found the libraries; the plug-in and adduser are named by hand.
    const QString depends = dpkgDeb({"-f", deb_, "Depends"});
    // These are substring checks on Depends, so a longer package name containing one of them also
    // satisfies it.
    for (const char* package : {"libqt6core6", "libqt6sql6", "libcurl4", "libqt6widgets6",
                                "libqt6sql6-sqlite", "adduser", "libphonenumber8"})
        QVERIFY2(depends.contains(QString::fromLatin1(package)), qPrintable(depends));
    // The HTTP server library serves the simulator alone.
    QVERIFY2(!depends.contains(QStringLiteral("httplib")), qPrintable(depends));
    QCOMPARE(dpkgDeb({"-f", simDeb_, "Package"}), QStringLiteral("telvora-provider-sim\n"));
    const QString control = out_.filePath(QStringLiteral("control"));
    // -e extracts the maintainer scripts into the control directory.
    dpkgDeb({"-e", deb_, control});
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        const QString path = control + u'/' + QString::fromLatin1(script);
        // Each script must be mode 0755 and pass sh -n, which parses it without running it.
        QCOMPARE(fileMode(path), 0755);
        QCOMPARE(runProcess(QStringLiteral("sh"), {"-n", path}).status, 0);
    }
    const QByteArray postinst = readBytes(control + QStringLiteral("/postinst"));
    // postinst must create a system user and a configuration directory that only that user and its
    // group can open.
    QVERIFY(postinst.contains("adduser --system"));
    QVERIFY(postinst.contains("install -d -m 0750 -o telvora -g telvora /etc/telvora"));
}

// Unpacked into a root of its own, the program checks the packaged template
// filled in with the simulator as provider, before and after its first start.
void TestPackage::unpackedProgramRuns() {
    const QString root = unpacked();
    const QByteArray templ = readBytes(root + "/usr/share/telvora/Telvora.Ini");
    // The template's database path is rewritten into the unpacked root, so the program writes
    // nothing outside it.
    QVERIFY(templ.contains("Data Source=/var/lib/telvora/Telvora.db;"));
    QVERIFY(QDir().mkpath(root + "/etc/telvora") && QDir().mkpath(root + "/var/lib/telvora"));
    const QString ini = root + "/etc/telvora/Telvora.Ini";
    ProviderSim sim;
    // The simulator's service address section is appended so the program talks to the simulator as
    // its provider.
    writeBytes(ini,
               QByteArray(templ).replace("/var/lib/telvora", (root + "/var/lib/telvora").toUtf8()) +
                   sim.servisAdresleriSection().toUtf8());
    writeSetting(ini, "SMS", "SMS Username", "otel");
    writeSetting(ini, "SMS", "SMS Password", "Gizli99");
    writeSetting(ini, "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
    const QString telvora = root + "/usr/bin/telvora";

    // Before the first start the check must report the missing database and read the credit from
    // the simulator.
    ProcessRun r = runProcess(telvora, {"--check", "--settings", ini});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains("Telvora.db does not exist yet; the first start creates it"));
    QVERIFY(r.out.contains("✔ credit: 1000 (getSMSCredit)"));

    // One headless pass creates the database, so the second check finds the message table with its
    // columns.
    QCOMPARE(runProcess(telvora, {"--headless", "--once", "--settings", ini}).status, 0);
    r = runProcess(telvora, {"--check", "--settings", ini});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains("✔ message table: SMS (ID, DURUM, TEL, MESAJ, GTARIH)"));

    r = runProcess(root + "/usr/bin/telvora-provider-sim", {"--help"});
    // --help is expected to exit with status 2 and print the usage on standard error.
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains("usage: provider-sim"));
}

// The service and the commands start without the window's libraries.
void TestPackage::windowLibrariesOnlyInTheModule() {
    // readelf -d prints the dynamic section, whose needed libraries appear in brackets as matched
    // below.
    const auto needed = [this](const QString& file) {
        const ProcessRun r = runProcess(QStringLiteral("readelf"), {"-d", unpacked() + file});
        if (r.status != 0) qFatal("readelf %s: %s", qPrintable(file), qPrintable(r.err));
        return r.out;
    };
    const QString program = needed(QStringLiteral("/usr/bin/telvora"));
    const QString module = needed(QStringLiteral(MODULE_DIR "/telvora-window.so"));
    QVERIFY2(program.contains(QStringLiteral("[libQt6Core.so.6]")), qPrintable(program));
    // The program itself must not need Gui, Widgets or Charts; only the window module may pull in
    // Widgets.
    for (const char* library : {"[libQt6Gui.so.6]", "[libQt6Widgets.so.6]", "[libQt6Charts.so.6]"})
        QVERIFY2(!program.contains(QLatin1String(library)), library);
    QVERIFY2(module.contains(QStringLiteral("[libQt6Widgets.so.6]")), qPrintable(module));
}

void TestPackage::lintianFindsNoError() {
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty()) QSKIP("lintian is not installed (scripts/setup-common.sh installs it)");
    for (const QString& deb : {deb_, simDeb_}) {
        // --fail-on error makes lintian exit nonzero only for errors, so warnings alone do not
        // fail the test.
        const ProcessRun r = runProcess(lintian, {"--fail-on", "error", deb});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    }
}

// Stack protector, fortified functions, read-only relocations, immediate
// binding, PIE (Debian 12's dpkg-buildflags) and control-flow protection.
void TestPackage::binariesCarryHardening() {
    const QString check = QStandardPaths::findExecutable(QStringLiteral("hardening-check"));
    if (check.isEmpty())
        QSKIP("hardening-check is not installed (scripts/setup-common.sh installs devscripts)");
    // The window module is compiled with the same flags, but none of its calls
    // has a size the compiler knows, so the tool finds no fortified call to count.
    const QStringList checks[] = {{"/usr/bin/telvora"},
                                  {"--nofortify", MODULE_DIR "/telvora-window.so"},
                                  {"/usr/bin/telvora-provider-sim"}};
    // args is a copy, so its last entry can be made absolute inside the unpacked root without
    // changing checks.
    for (QStringList args : checks) {
        args.last() = unpacked() + args.last();
        const ProcessRun r = runProcess(check, args);
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    }
}

// systemd's own rating of the unit's sandbox, offline: 2.5 or less.
void TestPackage::unitIsHardened() {
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty()) QSKIP("systemd-analyze is not installed (package systemd)");
    const ProcessRun r =
        runProcess(analyze, {"security", "--offline=true", "--threshold=25", "--no-pager",
                             unpacked() + QStringLiteral("/lib/systemd/system/telvora.service")});
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
    const QByteArray unit = readBytes(unpacked() + "/lib/systemd/system/telvora.service");
    // The surrounding newlines make this a whole-line match: the unit must report readiness itself
    // and also set a watchdog.
    QVERIFY(unit.contains("\nType=notify\n"));
    QVERIFY(unit.contains("\nWatchdogSec="));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
