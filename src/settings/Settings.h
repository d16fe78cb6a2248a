#pragma once

#include <QHash>
#include <QString>

#include "settings/SettingsKeys.h"

// A name without a directory part means "<executable dir>/<name>.Ini".
QString resolveSettingsPath(const QString& fileName);

// Reads one key. A missing key (or one holding the marker "xyz123") is written
// with the default and the default returned. When the file cannot be used the
// operator sees the error text and the default is returned.
QString readSetting(const QString& fileName, const QString& section, const QString& key,
                    const QString& defaultValue);

// Writes one key into the file as it is now; a failure is shown to the
// operator and leaves the file as it was.
void writeSetting(const QString& fileName, const QString& section, const QString& key,
                  const QString& value);

// The same through the key table.
QString readSetting(const QString& fileName, const SettingKey& key);
QString readSetting(const QString& fileName, const SettingKey& key, const QString& defaultValue);
void writeSetting(const QString& fileName, const SettingKey& key, const QString& value);

// Reads an optional key without writing a default: empty when absent.
QString peekSetting(const QString& fileName, const QString& section, const QString& key);

// While one is alive, no settings file is written: defaults and writes are kept
// in memory and later reads see them; `set` values stand in for the file's.
// For the commands that look at a setup without changing it.
class SettingsOverlay {
public:
    SettingsOverlay();
    ~SettingsOverlay();
    SettingsOverlay(const SettingsOverlay&) = delete;
    SettingsOverlay& operator=(const SettingsOverlay&) = delete;

    void set(const QString& section, const QString& key, const QString& value);
    void set(const SettingKey& key, const QString& value);
    const QString* find(const QString& section, const QString& key) const;

    // The overlay in force, or nullptr.
    static SettingsOverlay* active();

private:
    QHash<QString, QString> values_;
    SettingsOverlay* previous_;
};
