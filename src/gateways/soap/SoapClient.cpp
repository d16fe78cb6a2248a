/*
 * Sends one SOAP call: invoke finds the operation, builds the envelope, posts it with headers for
 * the service's SOAP version and reads the answer.
 */
#include "gateways/soap/SoapClient.h"

#include "gateways/soap/SoapEnvelope.h"
#include "gateways/soap/SoapErrors.h"
#include "gateways/soap/SoapReader.h"

namespace soap {

// Only a pointer to info is stored, so the service description must outlive the client; owned_
// merely keeps an owned transport alive, and calls go through transport_.
SoapClient::SoapClient(const SoapServiceInfo& info, SoapTransport* transport,
                       std::unique_ptr<SoapTransport> owned)
    : info_(&info), owned_(std::move(owned)), transport_(transport) {}

// For action A, SOAP 1.2 sends one Content-Type ending in action="A"; SOAP 1.1 sends text/xml plus
// a SOAPAction header holding "A".
HttpHeaders requestHeaders(const SoapServiceInfo& info, const QString& action) {
    const QByteArray quoted = '"' + action.toUtf8() + '"';
    if (info.soap12)
        return {{"Content-Type", "application/soap+xml; charset=utf-8;action=" + quoted}};
    return {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", quoted}};
}

SoapValue SoapClient::invoke(const QString& operation, const SoapList& args) {
    const Operation* op = info_->operation(operation);
    if (!op)
        raiseError(QStringLiteral("%1 has no operation %2").arg(info_->interfaceName, operation));
    const QString ns = SoapRegistry::instance().namespaceOf(*info_);
    const QByteArray envelope = buildEnvelope(*info_, ns, *op, args);
    const HttpResponse answer =
        transport_->post(envelope, requestHeaders(*info_, actionOf(*info_, ns, *op)));
    try {
        return readAnswer(*info_, *op, answer, transport_->endpoint);
    } catch (const SoapFault&) {
        throw;
    } catch (OperatorError& e) {
        // The request was read: an error status, a page or a broken body does
        // not say that the provider did not act on it.
        e.setOutcomeUnknown();
        throw;
    }
}

}  // namespace soap
