#pragma once

#include <QString>

#include "settings/IniFile.h"

// The settings file as last parsed, by path. Settings are read anew for every
// message, so an edit made while the program runs is seen at the next read;
// an unchanged file is not parsed again. "Unchanged" is the file's size,
// modification and change times (to the nanosecond) and identity; until the
// file has been still for a moment, it is parsed at every read, so that two
// edits within one tick of the file system's clock cannot hide the second.
// Raises as IniFile::load does.
IniFile loadCachedIni(const QString& path);

// True when missing keys may be written back into the file now: it does not
// exist yet (first start), or it has been still for a second and was not
// found shorter at its last read than at the read before (an editor that
// rewrites a file in place shows it half-written for a moment).
// A file this process wrote last counts as still.
bool settingsFileIsStill(const QString& path);
// After this process wrote the file.
void noteOwnWrite(const QString& path);
