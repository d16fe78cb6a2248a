#pragma once

#include <QString>

#include "settings/AppSettings.h"

// The service the provider selector sends through, and the operation it has
// for the account's credit, if any.
struct ProviderService {
    QString name;             // empty: the selector names no provider
    QString creditOperation;  // the service's own name; empty when it has none
    // Asks for the credit; raises on a transport error, a fault, or an answer
    // that is not a number.
    QString (*askCredit)(const AppSettings&) = nullptr;
};

// Matches the selector as the send cycle does; "2" follows "FastSMS Yeni
// Versiyon Aktif" as the send does.
ProviderService providerServiceFor(const AppSettings& s);
