/*
 * Reads and writes single settings keys by file name, section and key, and keeps the in-memory
 * overlay that stands in for the file. readSetting tries the active overlay, then the cached
 * parse, then writes the default into a fresh parse once the file is still; writeSetting always
 * loads the file anew. Failures derived from std::exception are shown on the operator panel
 * instead of reaching the caller. The SettingKey overloads only unpack the table entry.
 */
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "settings/IniCache.h"

namespace {
const QString kMissingMarker = QStringLiteral("xyz123");
// Overlays nest: each new one remembers the one in force and its destructor restores it, so they
// must be destroyed in reverse order of creation.
SettingsOverlay* activeOverlay = nullptr;

// Plain lower-casing with a newline between the parts, so "SMS"/"Dil" and "sms"/"DIL" share one
// entry.
QString overlayKey(const QString& section, const QString& key) {
    return section.toLower() + u'\n' + key.toLower();
}
}  // namespace

SettingsOverlay::SettingsOverlay() : previous_(activeOverlay) { activeOverlay = this; }

SettingsOverlay::~SettingsOverlay() { activeOverlay = previous_; }

SettingsOverlay* SettingsOverlay::active() { return activeOverlay; }

void SettingsOverlay::set(const QString& section, const QString& key, const QString& value) {
    values_.insert(overlayKey(section, key), value);
}

void SettingsOverlay::set(const SettingKey& key, const QString& value) {
    set(key.section.toString(), key.key.toString(), value);
}

const QString* SettingsOverlay::find(const QString& section, const QString& key) const {
    const auto it = values_.constFind(overlayKey(section, key));
    return it == values_.cend() ? nullptr : &*it;
}

QString resolveSettingsPath(const QString& fileName) {
    // Any '/' makes the name a path used as given; "Telvora" becomes "<executable
    // dir>/Telvora.Ini".
    if (fileName.contains(u'/')) return fileName;
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName + QStringLiteral(".Ini"));
}

QString readSetting(const QString& fileName, const QString& section, const QString& key,
                    const QString& defaultValue) {
    if (activeOverlay)
        if (const QString* kept = activeOverlay->find(section, key)) return *kept;
    try {
        const QString path = resolveSettingsPath(fileName);
        IniFile ini = loadCachedIni(path);
        const auto value = ini.value(section, key);
        if (value && *value != kMissingMarker) return *value;
        if (activeOverlay) {
            // With an overlay the default is kept there instead of the file, so later reads in the
            // same run see that value.
            activeOverlay->set(section, key, defaultValue);
            return defaultValue;
        }
        // A file someone is writing right now may only look short of the key:
        // the default is used this time and written once the file is still.
        if (!settingsFileIsStill(path)) return defaultValue;
        // Parsed again without the cache and the key checked once more, so a value another writer
        // added since the cached read is returned, not overwritten.
        ini = IniFile::load(path);
        if (const auto now = ini.value(section, key); now && *now != kMissingMarker) return *now;
        ini.setValue(section, key, defaultValue);
        ini.save();
        // Marks the write as this process's own, so settingsFileIsStill does not wait for the file
        // to settle after it.
        noteOwnWrite(path);
    } catch (const std::exception& e) {
        // After a failure the default is still returned below.
        OperatorPanel::current().showMessage(errorText(e));
    }
    return defaultValue;
}

void writeSetting(const QString& fileName, const QString& section, const QString& key,
                  const QString& value) {
    if (activeOverlay) {
        activeOverlay->set(section, key, value);
        return;
    }
    // Read afresh, so keys another program wrote a moment ago are kept.
    try {
        const QString path = resolveSettingsPath(fileName);
        IniFile ini = IniFile::load(path);
        ini.setValue(section, key, value);
        ini.save();
        noteOwnWrite(path);
    } catch (const std::exception& e) {
        // The caller's state stays changed; the operator learns it was not kept.
        OperatorPanel::current().showMessage(errorText(e));
    }
}

QString readSetting(const QString& fileName, const SettingKey& key) {
    return readSetting(fileName, key, key.defaultValue.toString());
}

QString readSetting(const QString& fileName, const SettingKey& key, const QString& defaultValue) {
    return readSetting(fileName, key.section.toString(), key.key.toString(), defaultValue);
}

void writeSetting(const QString& fileName, const SettingKey& key, const QString& value) {
    writeSetting(fileName, key.section.toString(), key.key.toString(), value);
}

QString peekSetting(const QString& fileName, const QString& section, const QString& key) {
    if (activeOverlay)
        if (const QString* kept = activeOverlay->find(section, key)) return *kept;
    try {
        // Any std::exception gives an empty result with no message to the operator.
        return loadCachedIni(resolveSettingsPath(fileName)).value(section, key).value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
}
