/*
 * Declares the typed client for the service's SOAP interface, its factory and its registration
 * function. The client inherits SoapClient's constructors. Only three of the six registered
 * operations have wrappers here, each returning the answer as text or, for the credit, as a 32-bit
 * integer.
 */
#pragma once

#include "gateways/soap/SoapClient.h"

// FastSMS new-version service (SOAP 1.1, wrapped form).
class FastApiSoap : public soap::SoapClient {
public:
    using SoapClient::SoapClient;

    QString SendSms(const QString& userName, const QString& password, const QString& sender,
                    const QString& phone, const QString& messageContent,
                    const QString& msgSpecialId, bool isOtn, const QString& headerCode,
                    qint32 responseType, const QString& optionalParameters);
    QString GetStatus(const QString& userName, const QString& password, const QString& id,
                      qint32 responseType, const QString& optionalParameters);
    qint32 GetCredit(const QString& userName, const QString& password,
                     const QString& optionalParameters);
};

std::unique_ptr<FastApiSoap> GetFastApiSoap(bool useWsdl = false, const QString& address = {},
                                            soap::SoapTransport* transport = nullptr);

void registerFastApi(soap::SoapRegistry& registry);
