/*
 * Declares a typed client for a SOAP 1.2 service whose six operations each take one request record
 * and return one response record. It also declares the client's factory and the function that
 * registers the service's record types and interfaces.
 */
#pragma once

#include "gateways/soap/SoapClient.h"

// FastSMS first-generation service (SOAP 1.2, literal parameters).
class TurkcellFastSms101125CSoap : public soap::SoapClient {
public:
    using SoapClient::SoapClient;

    soap::SoapRecordPtr SendSmsSimple(const soap::SoapRecordPtr& request);
    soap::SoapRecordPtr SendSms(const soap::SoapRecordPtr& request);
    soap::SoapRecordPtr SendSmsWithScrMsIsdn(const soap::SoapRecordPtr& request);
    soap::SoapRecordPtr SendSmsTCKNo(const soap::SoapRecordPtr& request);
    soap::SoapRecordPtr SendSmsTR(const soap::SoapRecordPtr& request);
    soap::SoapRecordPtr GetSmsReport(const soap::SoapRecordPtr& request);
};

std::unique_ptr<TurkcellFastSms101125CSoap> GetTurkcellFastSms101125CSoap(
    bool useWsdl = false, const QString& address = {}, soap::SoapTransport* transport = nullptr);

void registerTurkcellFastSms101125C(soap::SoapRegistry& registry);
