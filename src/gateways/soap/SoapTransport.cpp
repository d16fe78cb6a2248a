/*
 * Posts one SOAP envelope over HTTP or HTTPS through a lazily created HttpClient that is kept
 * between calls and discarded after a failed exchange.
 */
#include "gateways/soap/SoapTransport.h"

#include <QUrl>

#include "core/TextCatalog.h"
#include "gateways/soap/SoapErrors.h"

namespace soap {

HttpResponse SoapTransport::post(const QByteArray& body, const HttpHeaders& headers) {
    const QUrl url(endpoint);
    const QString scheme = url.scheme().toLower();
    // Any URL that is not http or https is refused before a client is created; the scheme is
    // lowercased first, so "HTTPS" also passes.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https"))
        throw SoapTransportError(
            tx(u"Text.NotHttpAddress",
               u"'%1' adresine gönderilemez: yalnızca http ve https adresleri kullanılabilir")
                .arg(endpoint));
    if (!http_) http_ = std::make_unique<HttpClient>();
    http_->setReceiveTimeout(receiveTimeoutMs > 0 ? receiveTimeoutMs : kDefaultReceiveTimeoutMs);
    http_->setUserAgent(userAgent);
    try {
        return http_->post(endpoint, body, headers);
    } catch (const HttpError& e) {
        // The client is dropped so the next call connects anew, and the HttpError's exchange is
        // carried into the transport error.
        http_.reset();
        SoapTransportError error(e.message());
        error.takeExchangeOf(e);
        throw error;
    }
}

}  // namespace soap
