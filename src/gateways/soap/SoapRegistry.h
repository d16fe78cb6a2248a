#pragma once

#include <QHash>
#include <QString>
#include <map>

#include "gateways/soap/SoapTypes.h"

namespace soap {

// Every registered interface and type. The gateways fill it once before the
// first client is made; afterwards it is only read.
class SoapRegistry {
public:
    static SoapRegistry& instance();

    void registerInterface(SoapServiceInfo info);
    void registerRecord(RecordType type);
    void registerEnumeration(EnumType type);
    void registerArray(ArrayType type);

    // Raise when the name was never registered.
    const SoapServiceInfo& service(const QString& interfaceName) const;
    const RecordType& recordType(const QString& name) const;
    const EnumType& enumeration(const QString& name) const;
    const EnumType* findEnumeration(const QString& name) const;

    // Endpoint and namespace given by the settings for a service's address key;
    // empty values keep the built-in ones.
    void setAddressOverride(const QString& addressKey, const QString& endpoint, const QString& ns);
    void clearAddressOverrides();
    QString endpointOf(const SoapServiceInfo& info) const;
    QString namespaceOf(const SoapServiceInfo& info) const;

private:
    std::map<QString, SoapServiceInfo> interfaces_;
    std::map<QString, RecordType> records_;
    std::map<QString, EnumType> enumerations_;
    std::map<QString, ArrayType> arrays_;
    QHash<QString, QPair<QString, QString>> overrides_;
};

}  // namespace soap
