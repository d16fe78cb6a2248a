#pragma once

#include "gateways/soap/SoapClient.h"

// Dataport's two services: messages (session, send) and reports (status).
class MessageServicesSoap : public soap::SoapClient {
public:
    using SoapClient::SoapClient;

    // Opens an account session; the text result is the session id.
    QString Register_(const soap::SoapRecordPtr& session);
    soap::SoapRecordPtr SendSMS(const soap::SoapRecordPtr& request);
};

class ReportServicesSoap : public soap::SoapClient {
public:
    using SoapClient::SoapClient;

    soap::SoapRecordPtr GetMessageStatus(const soap::SoapRecordPtr& request);
};

std::unique_ptr<MessageServicesSoap> GetMessageServicesSoap(
    bool useWsdl = false, const QString& address = {}, soap::SoapTransport* transport = nullptr);
std::unique_ptr<ReportServicesSoap> GetReportServicesSoap(bool useWsdl = false,
                                                          const QString& address = {},
                                                          soap::SoapTransport* transport = nullptr);

void registerDataport(soap::SoapRegistry& registry);
