#pragma once

#include <memory>

#include "gateways/soap/SoapTransport.h"
#include "gateways/soap/SoapTypes.h"
#include "gateways/soap/SoapValue.h"

namespace soap {

// A service interface bound to a transport. Operations are called by name
// with their parameters in declaration order; the typed gateway clients wrap
// the ones the program uses.
class SoapClient {
public:
    SoapClient(const SoapServiceInfo& info, SoapTransport* transport,
               std::unique_ptr<SoapTransport> owned);
    virtual ~SoapClient() = default;

    SoapValue invoke(const QString& operation, const SoapList& args);

    const SoapServiceInfo& info() const { return *info_; }
    SoapTransport& transport() { return *transport_; }

private:
    const SoapServiceInfo* info_;
    std::unique_ptr<SoapTransport> owned_;
    SoapTransport* transport_;
};

// The common part of every "Get<interface>" factory: an empty address becomes
// the built-in endpoint (or the one "Servis Adresleri" gives); the interface's
// receive time-out goes onto the transport. The use-WSDL mode is not built.
template <typename Client>
std::unique_ptr<Client> makeClient(const QString& interfaceName, bool useWsdl,
                                   const QString& address, SoapTransport* transport);

// Headers of the HTTP request for one call.
HttpHeaders requestHeaders(const SoapServiceInfo& info, const QString& action);

}  // namespace soap

#include "gateways/soap/SoapClient.inl"
