/*
 * Holds the process-wide tables of SOAP interfaces and of record, enumeration and array types,
 * each keyed by a name taken from the entry itself, plus overrides of endpoint and namespace per
 * address key. Registering a name again replaces the earlier entry. Name lookups report an unknown
 * name through raiseError, while findEnumeration returns null instead. endpointOf and namespaceOf
 * read the override for a service's address key and fall back to the service's built-in values
 * when the override is empty.
 */
#include "gateways/soap/SoapRegistry.h"

#include "core/Errors.h"

namespace soap {

SoapRegistry& SoapRegistry::instance() {
    // A function-local static is built on first use, and C++11 and later make that initialisation
    // thread-safe.
    static SoapRegistry registry;
    return registry;
}

namespace {
// Keyed by one of the value's own fields, read before the value moves in.
template <typename Map, typename Value>
void put(Map& map, Value value, QString Value::*key) {
    // The key is copied out first because the value is moved into the map on the next line, and
    // after that move value.*key would read a moved-from string.
    const QString name = value.*key;
    // insert_or_assign overwrites an entry of the same name, so the latest registration wins.
    map.insert_or_assign(name, std::move(value));
}
}  // namespace

void SoapRegistry::registerInterface(SoapServiceInfo info) {
    put(interfaces_, std::move(info), &SoapServiceInfo::interfaceName);
}
void SoapRegistry::registerRecord(RecordType type) {
    put(records_, std::move(type), &RecordType::name);
}
void SoapRegistry::registerEnumeration(EnumType type) {
    put(enumerations_, std::move(type), &EnumType::name);
}
void SoapRegistry::registerArray(ArrayType type) {
    put(arrays_, std::move(type), &ArrayType::name);
}

const SoapServiceInfo& SoapRegistry::service(const QString& interfaceName) const {
    const auto it = interfaces_.find(interfaceName);
    if (it == interfaces_.end())
        raiseError(QStringLiteral("Interface not registered: %1").arg(interfaceName));
    return it->second;
}

const RecordType& SoapRegistry::recordType(const QString& name) const {
    const auto it = records_.find(name);
    if (it == records_.end())
        raiseError(QStringLiteral("Record type not registered: %1").arg(name));
    return it->second;
}

const EnumType* SoapRegistry::findEnumeration(const QString& name) const {
    const auto it = enumerations_.find(name);
    // The pointer refers to the map's node, and std::map does not move existing nodes when others
    // are inserted.
    return it == enumerations_.end() ? nullptr : &it->second;
}

const EnumType& SoapRegistry::enumeration(const QString& name) const {
    const EnumType* e = findEnumeration(name);
    if (!e) raiseError(QStringLiteral("Enumeration not registered: %1").arg(name));
    return *e;
}

void SoapRegistry::setAddressOverride(const QString& addressKey, const QString& endpoint,
                                      const QString& ns) {
    // QHash::insert replaces an existing key, so the latest override for an address key wins;
    // empty fields are stored as given.
    overrides_.insert(addressKey, {endpoint, ns});
}

void SoapRegistry::clearAddressOverrides() { overrides_.clear(); }

QString SoapRegistry::endpointOf(const SoapServiceInfo& info) const {
    // QHash::value yields a default pair for an unknown key, so a service without an override
    // falls back to its own endpoint. Example: the override ("", "urn:x") keeps the built-in
    // endpoint and changes only the namespace.
    const QString given = overrides_.value(info.addressKey).first;
    return given.isEmpty() ? info.endpoint : given;
}

QString SoapRegistry::namespaceOf(const SoapServiceInfo& info) const {
    const QString given = overrides_.value(info.addressKey).second;
    return given.isEmpty() ? info.ns : given;
}

}  // namespace soap
