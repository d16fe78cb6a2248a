#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct Options {
    // What the program does; Run is the dispatcher (window or headless).
    enum class Command { Run, Check, Credit, SendTest, Release, Report, Version, Help };

    Command command = Command::Run;
    bool headless = false;
    bool once = false;
    QString settingsPath;  // empty: the default place (settings/Locations.h)
    QString testPhone;     // --send-test PHONE TEXT
    QString testText;
    QString releaseKey;   // --release KEY
    int reportDays = 30;  // --report [--days N]
    bool daysGiven = false;
};

// Parses the command line; on a bad one returns nothing and fills `error`.
std::optional<Options> parseOptions(const QStringList& arguments, QString& error);

QString usageText();

// The settings file in use: --settings, or the default place.
QString settingsFile(const Options& options);
