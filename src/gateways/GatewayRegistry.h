#pragma once

#include "gateways/soap/SoapRegistry.h"

// The SOAP registry with every gateway's registrations made (once, on first use).
soap::SoapRegistry& gatewayRegistry();

// Replaces built-in endpoints and namespaces by the optional settings section
// "Servis Adresleri" ("<Service> Adres", "<Service> Namespace"); keys that are
// absent or empty keep the built-in values. Nothing is written to the file.
void loadServiceAddresses(const QString& iniPath);

// The address keys, in the order the README lists them.
QStringList serviceAddressKeys();
