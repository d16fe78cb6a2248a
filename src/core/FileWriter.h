#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

// The one way Telvora writes a file. The new content goes to a temporary file
// beside the old one: every write is checked, the data is synced, its size is
// read back, owner and mode are copied from the old file, and only then is it
// renamed over the old one (and the folder synced). Any failure removes the
// temporary file and raises with the file's name and the system's reason; the
// old file is left whole. A file system that takes the write but cannot hold
// it (a full disk) is caught by the sync and the size check, never trusted.
void writeFileWhole(const QString& path, const QByteArray& bytes, mode_t newFileMode = 0600);

// Tests: writes fail with "no space" once this many bytes were written in
// total by the calls that follow; negative switches it off.
void setFileWriteLimitForTests(qint64 bytes);
