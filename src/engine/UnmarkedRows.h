#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "engine/ProviderStep.h"

// Rows whose message is out but whose mark failed, each with the answer still
// to be written. Kept in a file beside the settings as well, so that neither
// a later cycle nor a restart sends them again. The file names the database
// and table it belongs to; under other settings it is not used.
class UnmarkedRows {
public:
    // `owner` tells this database and message table apart from any other.
    UnmarkedRows(QString path, QString owner);

    bool contains(const QString& key) const { return rows_.contains(key); }
    StepAnswer answer(const QString& key) const { return rows_.value(key); }
    QList<QString> keys() const { return rows_.keys(); }
    // Both raise when the file cannot be written; memory is updated anyway.
    void add(const QString& key, const StepAnswer& answer);
    void remove(const QString& key);

private:
    void load();
    void save() const;

    QString path_;
    QString owner_;
    QHash<QString, StepAnswer> rows_;
};

// The file beside a settings file: "Telvora.Ini" keeps "Telvora.unmarked.json".
QString unmarkedRowsPath(const QString& iniPath);
