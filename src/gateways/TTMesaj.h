/*
 * Declares a SOAP client whose three operations take only strings and return a string. It also
 * declares a factory for that client and a function that registers the service's description in a
 * SoapRegistry.
 */
#pragma once

#include "gateways/soap/SoapClient.h"

// TTMesaj's service (SOAP 1.1, wrapped form).
class Service1Soap : public soap::SoapClient {
public:
    using SoapClient::SoapClient;

    QString sendSingleSMS(const QString& username, const QString& password, const QString& numbers,
                          const QString& message_, const QString& origin, const QString& sd,
                          const QString& ed);
    QString getSmsDetailFromID(const QString& username, const QString& password,
                               const QString& msgid);
    QString getSMSCredit(const QString& username, const QString& password);
};

std::unique_ptr<Service1Soap> GetService1Soap(bool useWsdl = false, const QString& address = {},
                                              soap::SoapTransport* transport = nullptr);

void registerTTMesaj(soap::SoapRegistry& registry);
