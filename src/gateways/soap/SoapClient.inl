#pragma once

#include "core/Errors.h"
#include "core/TextCatalog.h"
#include "gateways/soap/SoapRegistry.h"

namespace soap {

template <typename Client>
std::unique_ptr<Client> makeClient(const QString& interfaceName, bool useWsdl,
                                   const QString& address, SoapTransport* transport) {
    const SoapServiceInfo& info = SoapRegistry::instance().service(interfaceName);
    if (useWsdl)
        raiseError(tx(u"Text.SoapNoWsdlMode",
                      u"%1: servis tanımı (WSDL) kipi desteklenmiyor; adres doğrudan uç nokta "
                      u"olarak verilmeli")
                       .arg(interfaceName));
    std::unique_ptr<SoapTransport> owned;
    if (!transport) {
        owned = std::make_unique<SoapTransport>();
        transport = owned.get();
    }
    transport->endpoint = address.isEmpty() ? SoapRegistry::instance().endpointOf(info) : address;
    transport->wsdlAddress = info.wsdlAddress;
    transport->serviceName = info.serviceName;
    transport->portName = info.portName;
    if (info.receiveTimeoutMs > 0) transport->receiveTimeoutMs = info.receiveTimeoutMs;
    return std::make_unique<Client>(info, transport, std::move(owned));
}

}  // namespace soap
