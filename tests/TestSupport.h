#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "core/OperatorPanel.h"

// Records what reached the operator, for assertions.
class RecordingPanel : public OperatorPanel {
public:
    void setStatusText(const QString& text) override { statusTexts << text; }
    void progress(const QString& text) override { progressLines << text; }
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }

    QStringList statusTexts;
    QStringList progressLines;
    QStringList messages;
    QStringList errors;
};

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// Sets a file's modification time a few seconds back, as if nobody had
// touched it for a while.
void makeStill(const QString& path);
// Permission bits of a file, as in 0600.
int fileMode(const QString& path);

// A finished program: exit status and what it wrote, UTF-8.
struct ProcessRun {
    int status;
    QString out;
    QString err;
};

// Runs a program to its end (failing the test after 120 s); `env` holds
// "NAME=value" entries added to the environment.
ProcessRun runProcess(const QString& program, const QStringList& args, const QStringList& env = {});

// A port on 127.0.0.1 that nothing listens on right now.
int freeLocalPort();

// Every "Text.*" key the sources under `sourceDir` name, folded to lower case,
// with the files that name it.
QHash<QString, QStringList> textKeysInSources(const QString& sourceDir);
