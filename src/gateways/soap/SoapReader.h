#pragma once

#include "gateways/soap/SoapTypes.h"
#include "gateways/soap/SoapValue.h"
#include "net/HttpClient.h"

namespace soap {

// Turns an HTTP answer into the operation's declared result, or raises
// SoapFault / SoapTransportError. `endpoint` is named in HTTP status errors.
SoapValue readAnswer(const SoapServiceInfo& info, const Operation& op, const HttpResponse& answer,
                     const QString& endpoint);

}  // namespace soap
