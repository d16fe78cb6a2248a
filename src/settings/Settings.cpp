#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/Errors.h"
#include "core/OperatorPanel.h"
#include "settings/IniCache.h"

namespace {
const QString kMissingMarker = QStringLiteral("xyz123");
}

QString resolveSettingsPath(const QString& fileName) {
    if (fileName.contains(u'/')) return fileName;
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName + QStringLiteral(".Ini"));
}

QString ReadSetting(const QString& fileName, const QString& section, const QString& key,
                    const QString& defaultValue) {
    try {
        IniFile ini = loadCachedIni(resolveSettingsPath(fileName));
        const auto value = ini.value(section, key);
        if (value && *value != kMissingMarker) return *value;
        ini.setValue(section, key, defaultValue);
        ini.save();
    } catch (const std::exception& e) {
        OperatorPanel::current().showMessage(errorText(e));
    }
    return defaultValue;
}

void WriteSetting(const QString& fileName, const QString& section, const QString& key,
                  const QString& value) {
    try {
        IniFile ini = loadCachedIni(resolveSettingsPath(fileName));
        ini.setValue(section, key, value);
        ini.save();
    } catch (const std::exception&) {
        // Write failures are ignored by design; the caller's state stays changed.
    }
}

QString readSetting(const QString& fileName, const SettingKey& key) {
    return readSetting(fileName, key, key.defaultValue.toString());
}

QString readSetting(const QString& fileName, const SettingKey& key, const QString& defaultValue) {
    return ReadSetting(fileName, key.section.toString(), key.key.toString(), defaultValue);
}

void writeSetting(const QString& fileName, const SettingKey& key, const QString& value) {
    WriteSetting(fileName, key.section.toString(), key.key.toString(), value);
}

QString peekSetting(const QString& fileName, const QString& section, const QString& key) {
    try {
        return loadCachedIni(resolveSettingsPath(fileName)).value(section, key).value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
}
