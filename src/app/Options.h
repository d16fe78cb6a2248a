#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct Options {
    bool headless = false;
    bool once = false;
    QString settingsPath;  // empty: the file beside the executable
};

// Parses the command line; on a bad one returns nothing and fills `error`.
std::optional<Options> parseOptions(const QStringList& arguments, QString& error);

QString usageText();

// The settings file the options name, or the one beside the executable.
QString iniPathFor(const Options& options);
