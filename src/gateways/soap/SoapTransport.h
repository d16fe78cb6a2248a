#pragma once

#include <QString>
#include <memory>

#include "net/HttpClient.h"

namespace soap {

// Where and how envelopes go: endpoint, receive time-out, user agent. It keeps
// one HTTP client, so a connection may serve several calls of one client; a
// failed exchange drops it and the next call connects anew.
class SoapTransport {
public:
    QString endpoint;
    QString wsdlAddress;
    QString serviceName;
    QString portName;
    int receiveTimeoutMs = 0;  // 0: the transport's default
    QByteArray userAgent = "Telvora-SOAP/1.0";

    // Used when no receive time-out is set, so a silent server cannot hold
    // the program forever.
    static constexpr int kDefaultReceiveTimeoutMs = 120000;

    HttpResponse post(const QByteArray& body, const HttpHeaders& headers);

private:
    std::unique_ptr<HttpClient> http_;
};

}  // namespace soap
