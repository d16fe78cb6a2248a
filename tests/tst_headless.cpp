#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "ProviderSim.h"
#include "StoreFixture.h"
#include "settings/Settings.h"

class TestHeadless : public QObject {
    Q_OBJECT

private slots:
    void onceOnEmptyFolderSetsEverythingUp();
    void failingSchemaStepExitsNonZero();
    void badOptionIsRefused();
    void onceSendsPendingRowsThroughTheSimulator();
    void sigtermStopsAndExitsZero();
    void windowStopsOnSigtermDuringASlowSend();
    void unitCommandLineNotifiesSystemd();
    void watchdogIsFedWhileAnAnswerIsAwaited();
    void journalLinesCarryPriorities_data();
    void journalLinesCarryPriorities();
    void silentServerGivesUp_data();
    void silentServerGivesUp();
    void odbcStatementsCarryTheQueryTimeout();
    void rootKeepsTheOwnersFiles();
    void secondDispatcherStandsByAndTakesOver_data();
    void secondDispatcherStandsByAndTakesOver();
    void killBetweenSendAndMarkDoesNotResend();
};

namespace {
using Run = ProcessRun;

Run telvora(const QStringList& args, const QStringList& env = {}) {
    return runProcess(QStringLiteral(TELVORA_BINARY), args, env);
}
}  // namespace

void TestHeadless::onceOnEmptyFolderSetsEverythingUp() {
    StoreFixture f;
    const QStringList args{"--headless", "--once", "--settings", f.iniPath()};
    // Start-up completes; without provider credentials the dispatcher refuses to run.
    const Run first = telvora(args);
    QCOMPARE(first.status, 2);
    QVERIFY(
        first.err.contains(u"Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password"));
    QVERIFY(first.out.contains(u"Ayarlar okundu"));
    QVERIFY(first.out.contains(u"Şema: hazır (SQLite)"));
    QCOMPARE(fileMode(f.iniPath()), 0600);
    QCOMPARE(f.objects(), (QStringList{"DTSMSJOBS", "IX_DELIVERY_REPORT", "IX_LOG_KAYITNO",
                                       "IX_LOG_SENT", "IX_SMS_DURUM", "IX_SMS_DURUM_GTARIH", "LOG",
                                       "QFO_RES_SMS", "QFO_SMS_RAPOR", "SMS", "TELVORA_DELIVERY"}));
    const QByteArray settings = readBytes(f.iniPath());
    QVERIFY(settings.contains("Tablolar Yaratıldı=1"));
    // The complete template, although the run stopped before the show step.
    QVERIFY(
        settings.endsWith("[Tarama]\nVeritabanı Kontral Aralığı (Sn)=30\n"
                          "[Acilis]\nTarama Otomatik Aktif=1\n"));

    const Run second = telvora(args);
    QCOMPARE(second.status, 2);
    QCOMPARE(readBytes(f.iniPath()), settings);
}

// A message table that is a view takes no column.
void TestHeadless::failingSchemaStepExitsNonZero() {
    StoreFixture f;
    f.exec("CREATE VIEW SMS AS SELECT 1 AS ID");
    const Run run = telvora({"--headless", "--once", "--settings", f.iniPath()});
    QVERIFY(run.status != 0);
    QVERIFY2(run.err.contains(u"Cannot add a column to a view"), qPrintable(run.err));
}

void TestHeadless::badOptionIsRefused() {
    const Run run = telvora({"--bogus"});
    QCOMPARE(run.status, 2);
    QVERIFY(run.err.contains(u"unknown option: --bogus"));
}

namespace {
// Settings of a dispatcher that sends through the simulator as TTMesaj.
void writeDispatcherSettings(StoreFixture& f, const ProviderSim& sim,
                             const QString& interval = "30") {
    writeBytes(f.iniPath(), sim.servisAdresleriSection().toUtf8());
    writeSetting(f.iniPath(), "SMS", "SMS Username", "otel");
    writeSetting(f.iniPath(), "SMS", "SMS Password", "Gizli99");
    writeSetting(f.iniPath(), "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", "TTMesaj");
    writeSetting(f.iniPath(), "Tarama", "Veritabanı Kontral Aralığı (Sn)", interval);
}
}  // namespace

void TestHeadless::onceSendsPendingRowsThroughTheSimulator() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim);
    const QStringList args{"--headless", "--once", "--settings", f.iniPath()};
    QCOMPARE(telvora(args).status, 0);  // sets the database up; nothing to send yet
    f.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Hoş geldiniz', 0), ('5552', 'İyi "
        "yolculuklar', 0)");
    const Run run = telvora(args);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(run.out.contains(u"Toplam 2 Adet SMS Gönderildi..."));
    QVERIFY(!run.out.contains(u"Gizli99") && !run.err.contains(u"Gizli99"));
    QCOMPARE(f.scalar("SELECT group_concat(DURUM || ':' || OPERATORSMSID || ':' || "
                      "OPERATORSMSRESULT) FROM SMS")
                 .toString(),
             QStringLiteral("1:1:ILETILDI,1:2:ILETILDI"));
    QCOMPARE(f.scalar("SELECT count(*) FROM LOG").toInt(), 2);
}

void TestHeadless::sigtermStopsAndExitsZero() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim, "1");
    QProcess p;
    p.start(QStringLiteral(TELVORA_BINARY), {"--headless", "--settings", f.iniPath()});
    QVERIFY(p.waitForStarted());
    QString out;
    while (!out.contains(u"Gönderim Aktif ...") && p.waitForReadyRead(10000))
        out += QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.contains(u"Gönderim Aktif ..."), qPrintable(out));
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

// The window program on the offscreen platform, stopped by SIGTERM while the
// provider takes its time: no question, exit 0, and after a restart every
// row reached the provider once.
void TestHeadless::windowStopsOnSigtermDuringASlowSend() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim, "1");
    writeSetting(f.iniPath(), "Acilis", "Tarama Otomatik Aktif", "1");
    QCOMPARE(telvora({"--headless", "--once", "--settings", f.iniPath()}).status, 0);
    f.exec(
        "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Bir', 0), ('5552', 'İki', 0), "
        "('5553', 'Üç', 0)");
    sim.always(ProviderSim::kTTMesaj, SimAnswer::delayed(1500));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TELVORA_BINARY), {"--settings", f.iniPath()});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(ProviderSim::kTTMesaj).empty(), 20000);
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The row in flight had its grace to answer and was marked; no further row went.
    QCOMPARE(f.scalar("SELECT count(*) FROM SMS WHERE DURUM=1").toInt(), 1);
    sim.clearScripts();
    const Run again = telvora({"--headless", "--once", "--settings", f.iniPath()});
    QVERIFY2(again.status == 0, qPrintable(again.err));
    QMap<QString, int> perPhone;
    for (const SimRequest& r : sim.requests(ProviderSim::kTTMesaj))
        for (const char* phone : {"5551", "5552", "5553"})
            if (r.body.contains(phone)) ++perPhone[QString::fromLatin1(phone)];
    QCOMPARE(perPhone, (QMap<QString, int>{{"5551", 1}, {"5552", 1}, {"5553", 1}}));
}

namespace {
// A datagram socket of the test's own, standing in for systemd's notify socket.
class NotifySocket {
public:
    NotifySocket() : path_(dir_.filePath(QStringLiteral("notify"))) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path_);
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            qFatal("cannot make the notify socket");
    }
    ~NotifySocket() { ::close(fd_); }

    const QString& path() const { return path_; }

    // Drops the datagrams received so far.
    void drain() {
        char buffer[4096];
        while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

    // Datagrams until one contains `wanted` (that one last); empty after 20 s without it.
    QStringList until(const QString& wanted) {
        QStringList seen;
        for (int waited = 0; waited < 20000; waited += 100) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) continue;
            seen << QString::fromUtf8(buffer, n);
            if (seen.last().contains(wanted)) return seen;
        }
        return {};
    }

private:
    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
};

// The unit's ExecStart with this build's program and the test's settings file.
QStringList unitCommandLine(const QString& iniPath) {
    const QString unit = QString::fromUtf8(readBytes(QStringLiteral(TELVORA_UNIT_FILE)));
    const QRegularExpression exec(QStringLiteral("^ExecStart=(.*)$"),
                                  QRegularExpression::MultilineOption);
    QStringList args = exec.match(unit).captured(1).split(u' ', Qt::SkipEmptyParts);
    if (args.value(0) != u"/usr/bin/telvora") qFatal("unexpected ExecStart");
    args.removeFirst();
    args.replaceInStrings(QStringLiteral("/etc/telvora/Telvora.Ini"), iniPath);
    return args;
}
}  // namespace

void TestHeadless::unitCommandLineNotifiesSystemd() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim, "1");
    QCOMPARE(telvora({"--headless", "--once", "--settings", f.iniPath()}).status, 0);
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Bir', 0), ('5552', 'İki', 0)");
    // An outage before the request leaves (a refused row would wait its
    // backoff, an answer after the request its delay): nothing listens yet.
    const int later = freeLocalPort();
    writeBytes(
        f.iniPath(),
        readBytes(f.iniPath()).replace(QByteArray::number(sim.port()), QByteArray::number(later)));
    NotifySocket notify;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NOTIFY_SOCKET", notify.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TELVORA_BINARY), unitCommandLine(f.iniPath()));
    const QStringList ready = notify.until("READY=1");
    QVERIFY(!ready.isEmpty());
    QVERIFY2(ready.last().contains("STATUS=no cycle yet; today: 0 sent; pending: 2"),
             qPrintable(ready.last()));
    // A tick with an error says so; a later clean one drops it.
    const QStringList failed = notify.until("; error: ");
    QVERIFY(!failed.isEmpty());
    ProviderSim back(ProviderSim::Mode::Http, later);
    QVERIFY2(failed.last().startsWith("STATUS=last cycle: "), qPrintable(failed.last()));
    QVERIFY2(failed.last().contains("; error: "), qPrintable(failed.last()));
    const QStringList sent = notify.until("today: 2 sent; pending: 0");
    QVERIFY(!sent.isEmpty());
    QVERIFY2(!sent.last().contains("error"), qPrintable(sent.last()));
    p.terminate();
    QVERIFY(!notify.until("STOPPING=1").isEmpty());
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    // A restart goes on with the day's figure, read from the database.
    p.start(QStringLiteral(TELVORA_BINARY), unitCommandLine(f.iniPath()));
    const QStringList again = notify.until("READY=1");
    QVERIFY(!again.isEmpty());
    QVERIFY2(again.last().contains("today: 2 sent; pending: 0"), qPrintable(again.last()));
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
}

namespace {
int sends(const ProviderSim& sim);
}

// systemd's watchdog hears from the engine's thread while it waits for a
// provider's slow answer, not only between ticks.
void TestHeadless::watchdogIsFedWhileAnAnswerIsAwaited() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim, "1");
    QCOMPARE(telvora({"--headless", "--once", "--settings", f.iniPath()}).status, 0);
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Bir', 0)");
    sim.script(ProviderSim::kTTMesaj, {SimAnswer::delayed(8000)});
    NotifySocket notify;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NOTIFY_SOCKET", notify.path());
    env.insert("WATCHDOG_USEC", "1000000");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TELVORA_BINARY), unitCommandLine(f.iniPath()));
    QVERIFY(!notify.until("READY=1").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(sends(sim) == 1, 20000);
    notify.drain();  // only what comes while the answer is awaited
    const QStringList sent = notify.until("today: 1 sent");
    QVERIFY(!sent.isEmpty());
    QVERIFY2(sent.filter("WATCHDOG=1").size() >= 3, qPrintable(sent.join(u'|')));
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
}

void TestHeadless::journalLinesCarryPriorities_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("error of the credentials")
        << "TTMesaj"
        << "" << 2
        << QStringList{"<6>Telvora başlıyor (başsız kip)",
                       "<3>Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın"};
    QTest::newRow("message of the cycle")
        << "9"
        << "Gizli99" << 1 << QStringList{"<6>Ayarlar okundu", "<4>Tanımsız SMS firması: 9"};
}

// Started as systemd starts it (JOURNAL_STREAM naming the output stream),
// every line carries a priority and no time stamp of its own.
void TestHeadless::journalLinesCarryPriorities() {
    QFETCH(QString, selector);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim);
    writeSetting(f.iniPath(), "SMS", "SMS Firma (1-Pelinta / 2-FastSMS / 3-Diger)", selector);
    writeSetting(f.iniPath(), "SMS", "SMS Password", password);
    f.start();
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Bir', 0)");
    const QString script = QStringLiteral(
        "exec 2>&1; JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1) exec \"$0\" \"$@\"");
    const Run run = runProcess("/bin/sh", {"-c", script, TELVORA_BINARY, "--headless", "--once",
                                           "--settings", f.iniPath()});
    QCOMPARE(run.status, status);
    for (const QString& line : lines) QVERIFY2(run.out.contains(line), qPrintable(run.out));
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(QRegularExpression("^<[346]>").match(line).hasMatch(), qPrintable(line));
    // Output that is not the journal's keeps its time stamps.
    const Run plain =
        telvora({"--headless", "--once", "--settings", f.iniPath()}, {"JOURNAL_STREAM=1:1"});
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d ").match(plain.out).hasMatch());
}

namespace {
// Listens on 127.0.0.1 and never serves: the kernel completes connections
// into the backlog, so clients get in and wait for an answer.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            qFatal("cannot listen on 127.0.0.1");
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }
    // A connection waits in the backlog: its client is in the login, waiting.
    bool clientWaiting() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};
}  // namespace

namespace {
struct Owner {
    uid_t uid;
    gid_t gid;
    int mode;
    bool operator==(const Owner&) const = default;
};

Owner ownerOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {0, 0, -1};
    return {st.st_uid, st.st_gid, int(st.st_mode & 07777)};
}

void giveTo(const QString& path, uid_t uid, gid_t gid, int mode) {
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0 ||
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) != 0)
        qFatal("cannot hand %s over", qPrintable(path));
}
}  // namespace

// Root running the service's settings (sudo telvora ...) says so and leaves
// the settings file, the database and the lock files to their owner: a lock
// file it has to make belongs to the database's owner.
void TestHeadless::rootKeepsTheOwnersFiles() {
    if (::geteuid() != 0) QSKIP("needs root");
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim);
    const QStringList args{"--headless", "--once", "--settings", f.iniPath()};
    QCOMPARE(telvora(args).status, 0);
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Bir', 0)");
    // A key taken out is written back at start: root writes the settings file.
    const QByteArray autoStart = "Tarama Otomatik Aktif=";
    QByteArray ini = readBytes(f.iniPath());
    const qsizetype line = ini.indexOf(autoStart);
    QVERIFY(line >= 0);
    ini.remove(line, ini.indexOf('\n', line) + 1 - line);
    writeBytes(f.iniPath(), ini);
    {
        // Written a while ago: a file being written right now is left alone.
        QFile file(f.iniPath());
        QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                 QFileDevice::FileModificationTime));
    }
    const uid_t nobody = 65534;
    QDir folder(f.dirPath());
    for (const QString& name : folder.entryList(QDir::Files))
        if (!name.endsWith(u".lock"))
            giveTo(folder.filePath(name), nobody, nobody, 0640);
        else
            QVERIFY(folder.remove(name));  // made anew below
    giveTo(f.dirPath(), nobody, nobody, 0750);
    QMap<QString, Owner> before;
    for (const QString& name : folder.entryList(QDir::Files))
        before.insert(name, ownerOf(folder.filePath(name)));
    const Run run = telvora(args);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(u"Telvora root olarak çalışıyor"), qPrintable(run.out));
    QCOMPARE(f.scalar("SELECT DURUM FROM SMS").toInt(), 1);
    for (const QString& name : folder.entryList(QDir::Files)) {
        const Owner now = ownerOf(folder.filePath(name));
        QVERIFY2(now.uid == nobody && now.gid == nobody, qPrintable(name));
        if (before.contains(name)) QVERIFY2(now == before.value(name), qPrintable(name));
    }
    QVERIFY(!folder.entryList({"*.lock"}, QDir::Files).isEmpty());
    QVERIFY(readBytes(f.iniPath()).contains(autoStart));
    QCOMPARE(ownerOf(f.iniPath()), (Owner{nobody, nobody, 0640}));
    const Run check = telvora({"--check", "--settings", f.iniPath()});
    QVERIFY2(check.err.contains(u"Telvora root olarak çalışıyor"), qPrintable(check.err));
}

void TestHeadless::silentServerGivesUp_data() {
    QTest::addColumn<QString>("connectionString");  // %1: the port
    QTest::addColumn<QString>("hint");              // in --check's line
    QTest::newRow("SQL Server string") << "Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;"
                                          "Initial Catalog=OTEL;User ID=sa;Password=Gizli99"
                                       << "";
    // FreeTDS's automatic protocol version ignores the login time-out: the
    // connect's own limit ends it.
    QTest::newRow("FreeTDS string without TDS_Version")
        << "Driver={FreeTDS};Server=127.0.0.1;Port=%1;UID=sa;PWD=Gizli99"
        << "TDS_Version=7.4";
}

// A server that accepts and never answers (the kernel accepts on a socket
// nobody serves): SIGTERM at start-up still ends the process, and --check
// gives up after the login time-out or the connect's limit.
void TestHeadless::silentServerGivesUp() {
    QFETCH(QString, connectionString);
    QFETCH(QString, hint);
    SilentServer silent;
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim);
    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr", connectionString.arg(silent.port()));
    QProcess p;
    p.start(QStringLiteral(TELVORA_BINARY), {"--headless", "--settings", f.iniPath()});
    QVERIFY(p.waitForStarted());
    QString out;
    while (!out.contains(u"başlıyor") && p.waitForReadyRead(10000))
        out += QString::fromUtf8(p.readAllStandardOutput());
    QTRY_VERIFY_WITH_TIMEOUT(silent.clientWaiting(), 20000);
    p.terminate();
    QVERIFY2(p.waitForFinished(20000), "SIGTERM did not end the process");
    QCOMPARE(p.exitCode(), 0);
    const QByteArray err = p.readAllStandardError();
    QVERIFY(!err.contains("Gizli99"));
    // The connect was left to itself at once, not cut off by the stop deadline.
    QVERIFY2(!err.contains("sonlandırılıyor"), err.constData());
    QProcess check;
    check.start(QStringLiteral(TELVORA_BINARY), {"--check", "--settings", f.iniPath()});
    QVERIFY2(check.waitForFinished(120000), "--check did not give up");
    const QString text = QString::fromUtf8(check.readAllStandardOutput());
    QCOMPARE(check.exitCode(), 1);
    QVERIFY2(text.contains(u"✘ database: "), qPrintable(text));
    QVERIFY2(text.contains(hint), qPrintable(text));
    QVERIFY(!text.contains(u"Gizli99"));
}

// A row sent over ODBC: every statement the cycle prepares reaches the
// driver with its query time-out. The driver manager's trace shows what the
// driver was given (the SQLite driver keeps no such time-out to read back).
void TestHeadless::odbcStatementsCarryTheQueryTimeout() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim);
    const QString trace = f.dirPath() + QStringLiteral("/trace.log");
    writeBytes(f.dirPath() + QStringLiteral("/odbcinst.ini"),
               QStringLiteral("[ODBC]\nTrace=Yes\nTraceFile=%1\n\n"
                              "[SQLite3]\nDriver=libsqlite3odbc.so\n")
                   .arg(trace)
                   .toUtf8());
    writeSetting(f.iniPath(), "Veritabani", "ConnectionStr",
                 QStringLiteral("Driver={SQLite3};Database=") + f.dbPath());
    const QStringList args{"--headless", "--once", "--settings", f.iniPath()};
    const QStringList env{QStringLiteral("ODBCSYSINI=") + f.dirPath()};
    QCOMPARE(telvora(args, env).status, 0);
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'Bir', 0)");
    QFile::remove(trace);
    const Run run = telvora(args, env);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(f.scalar("SELECT DURUM FROM SMS").toInt(), 1);
    const QByteArray log = readBytes(trace);
    const QByteArray timeout = "Attribute = SQL_ATTR_QUERY_TIMEOUT\n\t\t\tValue = 0x3c";
    // The list, the ledger's entry before the send, the mark's transaction, the poll.
    QVERIFY2(log.count(timeout) >= 4, qPrintable(QString::number(log.count(timeout))));
}

namespace {
int sends(const ProviderSim& sim) {
    int n = 0;
    for (const SimRequest& r : sim.requests(ProviderSim::kTTMesaj))
        n += r.operation == u"sendSingleSMS";
    return n;
}
}  // namespace

void TestHeadless::secondDispatcherStandsByAndTakesOver_data() {
    QTest::addColumn<bool>("odbc");
    QTest::newRow("embedded file") << false;
    // The SQLite ODBC driver names its file: the same lock file as the embedded one.
    QTest::newRow("SQLite through an ODBC data source") << true;
}

// Two dispatchers on one SQLite file: every row goes out once; the second one
// waits and takes over when the first is stopped.
void TestHeadless::secondDispatcherStandsByAndTakesOver() {
    QFETCH(bool, odbc);
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim, "1");
    if (odbc) {
        const QString ini = f.dirPath() + QStringLiteral("/odbc.ini");
        writeBytes(ini, QStringLiteral("[TelvoraHeadless]\nDriver=SQLite3\nDatabase=%1\n")
                            .arg(f.dbPath())
                            .toUtf8());
        qputenv("ODBCINI", ini.toUtf8());
        writeSetting(f.iniPath(), "Veritabani", "ConnectionStr", "DSN=TelvoraHeadless");
    }
    const QStringList args{"--headless", "--settings", f.iniPath()};
    QCOMPARE(telvora(args + QStringList{"--once"}).status, 0);
    for (int i = 1; i <= 12; ++i)
        f.exec(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('55500%1', 'm', 0)")
                   .arg(i, 2, 10, QChar(u'0')));
    QProcess first;
    first.start(QStringLiteral(TELVORA_BINARY), args);
    QTRY_VERIFY_WITH_TIMEOUT(sends(sim) >= 1, 10000);
    QProcess second;
    second.start(QStringLiteral(TELVORA_BINARY), args);
    QString secondErr;
    QTRY_VERIFY_WITH_TIMEOUT((secondErr += QString::fromUtf8(second.readAllStandardError()))
                                 .contains(u"SMS tablosundan başka bir Telvora gönderiyor"),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(sends(sim) >= 4, 10000);
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(f.scalar("SELECT count(*) FROM SMS WHERE DURUM=0").toInt(), 0, 30000);
    second.terminate();
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(QString::fromUtf8(second.readAllStandardOutput()).contains(u"Telvora'ya geçti"));
    QCOMPARE(sends(sim), 12);
    QSet<QByteArray> numbers;
    for (const SimRequest& r : sim.requests(ProviderSim::kTTMesaj))
        if (r.operation == u"sendSingleSMS") numbers.insert(r.body);
    QCOMPARE(numbers.size(), 12);
}

// SIGKILL while the provider holds its answer: the row's entry says
// "sending"; the next start treats it as an unknown outcome and does not send
// it again within the delay, while the other rows go out.
void TestHeadless::killBetweenSendAndMarkDoesNotResend() {
    StoreFixture f;
    ProviderSim sim;
    writeDispatcherSettings(f, sim, "1");
    const QStringList args{"--headless", "--settings", f.iniPath()};
    QCOMPARE(telvora(args + QStringList{"--once"}).status, 0);
    f.exec("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5551', 'a', 0), ('5552', 'b', 0)");
    sim.forRow(">5551<", SimAnswer::delayed(60000));
    QProcess first;
    first.start(QStringLiteral(TELVORA_BINARY), args);
    QTRY_VERIFY_WITH_TIMEOUT(sim.requestsFor(">5551<") == 1, 20000);
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(f.scalar("SELECT STATE FROM TELVORA_DELIVERY WHERE MSGKEY='1'").toString(),
             QStringLiteral("sending"));
    sim.clearScripts();
    const Run again = telvora(args + QStringList{"--once"});
    QCOMPARE(again.status, 0);
    QCOMPARE(sim.requestsFor(">5551<"), 1);
    QCOMPARE(sim.requestsFor(">5552<"), 1);
    QCOMPARE(f.scalar("SELECT STATE FROM TELVORA_DELIVERY WHERE MSGKEY='1'").toString(),
             QStringLiteral("unknown"));
    QCOMPARE(f.scalar("SELECT DURUM FROM SMS WHERE ID=1").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
