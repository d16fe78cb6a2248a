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
