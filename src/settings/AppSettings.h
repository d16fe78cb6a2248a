#pragma once

#include <QString>

#include "settings/Locations.h"

// The settings read once at start (plus the connection string, refreshed
// before every connection attempt).
struct AppSettings {
    QString iniPath;
    QString connectionString;
    QString tableName;
    QString statusField;
    QString updateTableName;
    QString keyField;
    QString phoneField;
    QString messageField;
    QString dateField;
    QString userName;
    QString password;
    QString sender;
    QString providerSelector;
    QString accountNumber;
    QString shortNumber;
    bool urlPostActive = false;
};

// The start-up load: fills `settings` from `iniPath` in the fixed key order,
// writing every missing key with its default. Returns "Tablolar Yaratıldı".
QString loadStartupSettings(AppSettings& settings, const QString& iniPath);
