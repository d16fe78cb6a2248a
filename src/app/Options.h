#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct Options {
    // What the program does; Run is the dispatcher (window or headless).
    enum class Command { Run, Check, Credit, SendTest, Release, Version, Help };

    Command command = Command::Run;
    bool headless = false;
    bool once = false;
    QString settingsPath;  // empty: the default place (settings/Locations.h)
    QString testPhone;     // --send-test PHONE TEXT
    QString testText;
    QString releaseKey;  // --release KEY
};

// Parses the command line; on a bad one returns nothing and fills `error`.
std::optional<Options> parseOptions(const QStringList& arguments, QString& error);

QString usageText();

// The settings file in use: --settings, or the default place.
QString settingsFile(const Options& options);
