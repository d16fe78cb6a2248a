#pragma once

#include <QString>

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

// "<executable dir>/Telvora.Ini".
QString defaultIniPath();

// The start-up load: fills `settings` from `iniPath` in the fixed key order,
// writing every missing key with its default. Returns "Tablolar Yaratıldı".
QString loadStartupSettings(AppSettings& settings, const QString& iniPath);
