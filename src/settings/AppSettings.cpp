#include "settings/AppSettings.h"

#include <array>

#include "settings/Settings.h"

namespace {
struct Field {
    const SettingKey* key;
    QString AppSettings::*target;
};

// The load order is also the key order of a freshly written file.
const std::array<Field, 6> kDatabaseFields = {{
    {&Keys::TableName, &AppSettings::tableName},
    {&Keys::StatusField, &AppSettings::statusField},
    {&Keys::PhoneField, &AppSettings::phoneField},
    {&Keys::MessageField, &AppSettings::messageField},
    {&Keys::KeyField, &AppSettings::keyField},
    {&Keys::DateField, &AppSettings::dateField},
}};

const std::array<Field, 6> kAccountFields = {{
    {&Keys::UserName, &AppSettings::userName},
    {&Keys::Password, &AppSettings::password},
    {&Keys::Sender, &AppSettings::sender},
    {&Keys::AccountNumber, &AppSettings::accountNumber},
    {&Keys::ShortNumber, &AppSettings::shortNumber},
    {&Keys::ProviderSelector, &AppSettings::providerSelector},
}};

template <size_t N>
void load(AppSettings& s, const std::array<Field, N>& fields) {
    for (const Field& f : fields) s.*(f.target) = readSetting(s.iniPath, *f.key);
}
}  // namespace

QString loadStartupSettings(AppSettings& s, const QString& iniPath) {
    s.iniPath = iniPath;
    load(s, kDatabaseFields);
    // Defaults to the message table just read.
    s.updateTableName = readSetting(iniPath, Keys::UpdateTableName, s.tableName);
    load(s, kAccountFields);
    s.urlPostActive = readSetting(iniPath, Keys::UrlPostActive) == u"1";
    readSetting(iniPath, Keys::FastSmsNewVersion);  // read again at use; here it only gets written
    return readSetting(iniPath, Keys::TablesCreated);
}
