#include "gateways/soap/SoapRegistry.h"

#include "core/Errors.h"

namespace soap {

SoapRegistry& SoapRegistry::instance() {
    static SoapRegistry registry;
    return registry;
}

void SoapRegistry::registerInterface(SoapServiceInfo info) {
    const QString name = info.interfaceName;
    interfaces_.insert_or_assign(name, std::move(info));
}

void SoapRegistry::registerRecord(RecordType type) {
    const QString name = type.name;
    records_.insert_or_assign(name, std::move(type));
}

void SoapRegistry::registerEnumeration(EnumType type) {
    const QString name = type.name;
    enumerations_.insert_or_assign(name, std::move(type));
}

void SoapRegistry::registerArray(ArrayType type) {
    const QString name = type.name;
    arrays_.insert_or_assign(name, std::move(type));
}

bool SoapRegistry::hasInterface(const QString& interfaceName) const {
    return interfaces_.count(interfaceName) > 0;
}

const SoapServiceInfo& SoapRegistry::service(const QString& interfaceName) const {
    const auto it = interfaces_.find(interfaceName);
    if (it == interfaces_.end())
        RaiseError(QStringLiteral("Interface not registered: %1").arg(interfaceName));
    return it->second;
}

const RecordType& SoapRegistry::recordType(const QString& name) const {
    const auto it = records_.find(name);
    if (it == records_.end()) RaiseError(QStringLiteral("Record type not registered: %1").arg(name));
    return it->second;
}

const EnumType* SoapRegistry::findEnumeration(const QString& name) const {
    const auto it = enumerations_.find(name);
    return it == enumerations_.end() ? nullptr : &it->second;
}

const EnumType& SoapRegistry::enumeration(const QString& name) const {
    const EnumType* e = findEnumeration(name);
    if (!e) RaiseError(QStringLiteral("Enumeration not registered: %1").arg(name));
    return *e;
}

void SoapRegistry::setAddressOverride(const QString& addressKey, const QString& endpoint,
                                      const QString& ns) {
    overrides_.insert(addressKey, {endpoint, ns});
}

void SoapRegistry::clearAddressOverrides() { overrides_.clear(); }

QString SoapRegistry::endpointOf(const SoapServiceInfo& info) const {
    const QString given = overrides_.value(info.addressKey).first;
    return given.isEmpty() ? info.endpoint : given;
}

QString SoapRegistry::namespaceOf(const SoapServiceInfo& info) const {
    const QString given = overrides_.value(info.addressKey).second;
    return given.isEmpty() ? info.ns : given;
}

}  // namespace soap
