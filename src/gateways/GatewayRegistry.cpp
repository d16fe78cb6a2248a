/*
 * Builds the process-wide SOAP registry lazily, registering every gateway on the first
 * gatewayRegistry() call, and applies endpoint and namespace overrides read from a settings file.
 */
#include "gateways/GatewayRegistry.h"

#include "gateways/Dataport.h"
#include "gateways/FastApi.h"
#include "gateways/Pelinta.h"
#include "gateways/TTMesaj.h"
#include "gateways/TurkcellFastSms101125C.h"
#include "settings/Settings.h"

namespace {
const QString kSection = QStringLiteral("Servis Adresleri");
}

soap::SoapRegistry& gatewayRegistry() {
    // A function-local static initialised by a lambda, so the five register calls run exactly
    // once, and C++ makes that first initialisation thread-safe.
    static soap::SoapRegistry& registry = []() -> soap::SoapRegistry& {
        soap::SoapRegistry& r = soap::SoapRegistry::instance();
        registerPelinta(r);
        registerTurkcellFastSms101125C(r);
        registerFastApi(r);
        registerDataport(r);
        registerTTMesaj(r);
        return r;
    }();
    return registry;
}

QStringList serviceAddressKeys() {
    return {QStringLiteral("Pelinta"),        QStringLiteral("FastSMS"),
            QStringLiteral("FastApi"),        QStringLiteral("DataportMessage"),
            QStringLiteral("DataportReport"), QStringLiteral("TTMesaj")};
}

void loadServiceAddresses(const QString& iniPath) {
    soap::SoapRegistry& registry = gatewayRegistry();
    // Overrides are cleared first, so a key dropped from the file falls back to the built-in
    // address on reload.
    registry.clearAddressOverrides();
    for (const QString& key : serviceAddressKeys())
        registry.setAddressOverride(
            key, peekSetting(iniPath, kSection, key + QStringLiteral(" Adres")),
            peekSetting(iniPath, kSection, key + QStringLiteral(" Namespace")));
}
