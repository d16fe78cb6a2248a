#include "StandinServer.h"

#include <sys/prctl.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

StandinServer::StandinServer(const QStringList& options) {
    if (!dir_.isValid()) qFatal("no temporary folder for the stand-in");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that aborts must not leave its server behind.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(
        QStringLiteral(TELVORA_PYTHON),
        QStringList{QStringLiteral(TELVORA_STANDIN), QStringLiteral("--port"), QStringLiteral("0"),
                    QStringLiteral("--dir"), dir_.path(), QStringLiteral("--record"),
                    dir_.filePath(QStringLiteral("rec.jsonl"))} +
            options);
    if (!process_.waitForStarted(10000)) qFatal("the stand-in did not start");
    // Reading goes on while output arrives within 20 seconds or a whole line is already buffered,
    // and a partial line waits for more. When output stops with no PORT line, the loop ends and
    // the program aborts.
    while (process_.waitForReadyRead(20000) || process_.canReadLine()) {
        if (!process_.canReadLine()) continue;
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            // A line such as "PORT 51234" gives port 51234.
            port_ = line.mid(5).toInt();
            return;
        }
    }
    qFatal("the stand-in did not say its port");
}

StandinServer::~StandinServer() {
    // SIGCONT first: a test may have left it stopped.
    ::kill(pid_t(process_.processId()), SIGCONT);
    process_.terminate();
    // SIGTERM is sent first. If the process has not finished within 5 seconds it is killed and
    // then waited for again.
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
}

QString StandinServer::connectionString(const QString& password) const {
    return QStringLiteral(
               "Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=OTEL;User ID=%2;"
               "Password=%3")
        .arg(port_)
        .arg(QLatin1String(kLogin), password);
}

QString StandinServer::odbcString() const {
    return QStringLiteral(
               "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;DATABASE=OTEL;UID=%2;PWD=%3;"
               "TDS_Version=7.4;ClientCharset=UTF-8")
        .arg(port_)
        .arg(QLatin1String(kLogin), QLatin1String(kPassword));
}

QList<QVariantMap> StandinServer::records() const {
    QFile file(dir_.filePath(QStringLiteral("rec.jsonl")));
    QList<QVariantMap> out;
    if (!file.open(QIODevice::ReadOnly)) return out;
    while (!file.atEnd()) out << QJsonDocument::fromJson(file.readLine()).object().toVariantMap();
    return out;
}

bool onStandin() { return qEnvironmentVariable("TELVORA_TEST_DATABASE") == u"standin"; }
