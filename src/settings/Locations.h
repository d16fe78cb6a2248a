#pragma once

#include <QString>
#include <QStringList>

// Where Telvora finds its files when no path is given.

// The settings file: "Telvora.Ini" beside the executable when that folder is
// writable and not under /usr (a self-built or unpacked Telvora, as ever);
// otherwise "<config home>/telvora/Telvora.Ini", its folder created (0700).
QString defaultIniPath();
// The rule itself, for an executable folder and a configuration home
// ($XDG_CONFIG_HOME, or ~/.config); creates nothing.
QString settingsPathFor(const QString& executableDir, const QString& configHome);

// Folders searched for language files, in order: "Lang" beside the
// executable, then the installed one (/usr/share/telvora/Lang).
QStringList languageFolders();
// The first "<folder>/<language>.lng" that exists; empty when none does.
QString languageFilePath(const QString& language);
