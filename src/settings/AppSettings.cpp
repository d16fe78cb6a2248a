#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <array>

#include "settings/Settings.h"

namespace {
struct Field {
    const SettingKey* key;
    QString AppSettings::*target;  // nullptr: read only so that the key exists
};

// The load order is also the key order of a freshly written file.
const std::array<Field, 7> kDatabaseFields = {{
    {&Keys::TableName, &AppSettings::tableName},
    {&Keys::StatusField, &AppSettings::statusField},
    {&Keys::PhoneField, &AppSettings::phoneField},
    {&Keys::MessageField, &AppSettings::messageField},
    {&Keys::KeyField, &AppSettings::keyField},
    {&Keys::DateField, &AppSettings::dateField},
    {&Keys::UpdateTableName, &AppSettings::updateTableName},
}};

const std::array<Field, 8> kSmsFields = {{
    {&Keys::UserName, &AppSettings::userName},
    {&Keys::Password, &AppSettings::password},
    {&Keys::Sender, &AppSettings::sender},
    {&Keys::AccountNumber, &AppSettings::accountNumber},
    {&Keys::ShortNumber, &AppSettings::shortNumber},
    {&Keys::ProviderSelector, &AppSettings::providerSelector},
    {&Keys::UrlPostActive, nullptr},
    {&Keys::FastSmsNewVersion, nullptr},
}};

template <size_t N>
void load(AppSettings& s, const std::array<Field, N>& fields) {
    for (const Field& f : fields) {
        // The update table defaults to the message table just read.
        const QString value = f.key == &Keys::UpdateTableName
                                  ? readSetting(s.iniPath, *f.key, s.tableName)
                                  : readSetting(s.iniPath, *f.key);
        if (f.target) s.*(f.target) = value;
        if (f.key == &Keys::UrlPostActive) s.urlPostActive = value == u"1";
    }
}
}  // namespace

QString defaultIniPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Telvora.Ini"));
}

QString loadStartupSettings(AppSettings& settings, const QString& iniPath) {
    settings.iniPath = iniPath;
    load(settings, kDatabaseFields);
    load(settings, kSmsFields);
    return readSetting(settings.iniPath, Keys::TablesCreated);
}
