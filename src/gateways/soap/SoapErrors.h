#pragma once

#include "core/Errors.h"

namespace soap {

// The service answered with a SOAP fault; the message is the fault string
// (SOAP 1.2: the reason text).
class SoapFault : public OperatorError {
public:
    explicit SoapFault(const QString& message) : OperatorError(message) {}

    QString faultCode;
    QString faultActor;  // SOAP 1.1
    QString faultNode;   // SOAP 1.2
    QString faultRole;   // SOAP 1.2
    QString faultDetail;
};

// The request did not go out, no answer came in time, or the answer was no
// acceptable SOAP message.
class SoapTransportError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

}  // namespace soap
