/*
 * File, process and socket helpers for the tests: whole-file reads and writes, file times and
 * permission bits, child processes run with extra environment entries, a free loopback port, and a
 * scan of sources for "Text.*" keys. Failures that would leave a test meaningless end it through
 * qFatal. readBytes answers a missing file with empty bytes, and fileMode answers it with -1.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives empty bytes, which look the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

void makeStill(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

int fileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    // 07777 keeps the permission bits plus setuid, setgid and sticky and drops the file-type bits,
    // so a private file compares equal to 0600.
    return int(st.st_mode & 07777);
}

ProcessRun runProcess(const QString& program, const QStringList& args, const QStringList& env) {
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : env)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    p.setProcessEnvironment(environment);
    p.start(program, args);
    if (!p.waitForFinished(120000)) qFatal("%s did not finish", qPrintable(program));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

int freeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port stays 0 from the value-initialisation, so bind lets the system pick a free port,
    // which getsockname reads back before the socket is closed.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        qFatal("no free port");
    ::close(fd);
    return ntohs(addr.sin_port);
}

QHash<QString, QStringList> textKeysInSources(const QString& sourceDir) {
    static const QRegularExpression named(QStringLiteral("\"(Text\\.[A-Za-z0-9_]+)\""));
    QHash<QString, QStringList> keys;
    QDirIterator it(sourceDir, {"*.cpp", "*.h", "*.inl"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = QString::fromUtf8(readBytes(path));
        for (auto m = named.globalMatch(text); m.hasNext();)
            keys[m.next().captured(1).toLower()] << QFileInfo(path).fileName();
    }
    return keys;
}
