/*
 * Declares the typed client for the provider's SOAP interface. It wraps only two of the five
 * registered operations. Also declares the factory that builds a client and the function that
 * registers the interface.
 */
#pragma once

#include <QDateTime>

#include "gateways/soap/SoapClient.h"

// Pelinta's service (SOAP 1.1, wrapped form).
class smsserviceSoap : public soap::SoapClient {
public:
    using SoapClient::SoapClient;

    QStringList SmsInsert_1_N(const QString& username, const QString& password,
                              const QDateTime& sendDate, const QDateTime& expireDate,
                              const QStringList& recepients, const QString& message_);
    qint32 CreditBalance(const QString& username, const QString& password);
};

std::unique_ptr<smsserviceSoap> GetsmsserviceSoap(bool useWsdl = false, const QString& address = {},
                                                  soap::SoapTransport* transport = nullptr);

void registerPelinta(soap::SoapRegistry& registry);
