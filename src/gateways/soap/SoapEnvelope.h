#pragma once

#include <QByteArray>

#include "gateways/soap/SoapTypes.h"
#include "gateways/soap/SoapValue.h"

namespace soap {

// The request envelope of one call, serialized as UTF-8: the wrapped form
// (SOAP 1.1 here) or the literal-parameter form (SOAP 1.2 here).
QByteArray buildEnvelope(const SoapServiceInfo& info, const QString& ns, const Operation& op,
                         const SoapList& args);

// The text form of a scalar value as written on the wire.
QString wireText(const FieldDef& field, const SoapValue& value);

}  // namespace soap
