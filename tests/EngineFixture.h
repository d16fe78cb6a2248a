#pragma once

#include <functional>

#include "SimFixture.h"
#include "StoreFixture.h"
#include "engine/Engine.h"
#include "settings/Settings.h"

// SQLite store, provider simulator and engine, wired as the program wires them.
class EngineFixture {
public:
    explicit EngineFixture(const QString& selector = QStringLiteral("1"),
                           const QList<QPair<QString, QString>>& sms = {},
                           ProviderSim::Mode mode = ProviderSim::Mode::Http,
                           StoreFixture::Backend backend = StoreFixture::Backend::Default,
                           const QStringList& standinOptions = {});

    // Start-up and an engine with sending on and no pause between rows.
    void start();
    void set(const char* section, const QString& key, const QString& value) {
        writeSetting(store.iniPath(), QString::fromLatin1(section), key, value);
    }
    // Inserts pending rows "5550001".."555000N" with texts "Mesaj 1".."Mesaj N".
    void addPending(int count);
    QString column(int id, const char* column);
    int pendingCount() { return store.scalar("SELECT count(*) FROM SMS WHERE DURUM=0").toInt(); }
    int cycle() { return engine->cycle().sendPending(); }

    StoreFixture store;
    SimFixture sim;
    RecordingPanel panel;
    ScopedOperatorPanel scope{panel};
    std::unique_ptr<DataModule> fdm;
    std::unique_ptr<Engine> engine;
};
