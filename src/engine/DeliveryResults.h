#pragma once

#include <QString>
#include <optional>

enum class DeliveryOutcome { Delivered, NotDelivered, Waiting };

// What a delivery result stored in OPERATORSMSRESULT means, by the service
// that stored it (ProviderService::name). An empty result is still waiting;
// a text the service's table does not hold gives nothing (the report counts
// it as waiting and lists it, so the table can be completed).
std::optional<DeliveryOutcome> deliveryOutcome(const QString& service, const QString& result);
