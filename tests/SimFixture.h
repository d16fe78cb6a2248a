/*
 * Starts a provider simulator and, for the fixture's life, sets each service address key's
 * override to a path on that simulator. The destructor clears the overrides again. url builds an
 * address on the simulator for a path given directly.
 */
#pragma once

#include <QString>

#include "ProviderSim.h"
#include "gateways/GatewayRegistry.h"

// Points every SOAP service at a fresh simulator for the life of the fixture.
class SimFixture {
public:
    // The simulator member is built before this body runs, so its base address exists when the
    // overrides are set.
    explicit SimFixture(ProviderSim::Mode mode = ProviderSim::Mode::Http) : sim(mode) {
        for (const QString& key : serviceAddressKeys())
            gatewayRegistry().setAddressOverride(key, sim.baseUrl() + path(key), {});
    }
    ~SimFixture() { gatewayRegistry().clearAddressOverrides(); }

    static QString path(const QString& key) {
        static const QHash<QString, QByteArray> paths = {
            {"Pelinta", ProviderSim::kPelinta},
            {"FastSMS", ProviderSim::kFastSms},
            {"FastApi", ProviderSim::kFastApi},
            {"DataportMessage", ProviderSim::kDataportMessage},
            {"DataportReport", ProviderSim::kDataportReport},
            {"TTMesaj", ProviderSim::kTTMesaj}};
        // A key missing from the table gives an empty path, so its override is the simulator's
        // base address alone.
        return QString::fromLatin1(paths.value(key));
    }
    QString url(const QByteArray& path) const { return sim.baseUrl() + QString::fromLatin1(path); }

    ProviderSim sim;
};
