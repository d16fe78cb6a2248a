#include "engine/DeliveryResults.h"

#include <QStringView>
#include <array>

namespace {
using enum DeliveryOutcome;

struct ResultText {
    QStringView service;
    QStringView text;  // compared in any letter case, blanks around ignored
    DeliveryOutcome outcome;
    bool prefix = false;  // the result only begins with the text
};

// The result texts each service is known to store: the poll's answers, and
// TTMesaj's "WP:" error answer kept at sending. FastApi stores one status
// character; its other codes are listed by the report until added here.
constexpr auto kResults = std::to_array<ResultText>({
    {u"TTMesaj", u"ILETILDI", Delivered},
    {u"TTMesaj", u"ILETILMEDI", NotDelivered},
    {u"TTMesaj", u"BEKLIYOR", Waiting},
    {u"TTMesaj", u"WP:", NotDelivered, true},
    {u"FastSMS (TurkcellFastSms101125C)", u"DELIVERED", Delivered},
    {u"FastSMS (TurkcellFastSms101125C)", u"UNDELIVERED", NotDelivered},
    {u"FastSMS (TurkcellFastSms101125C)", u"EXPIRED", NotDelivered},
    {u"FastSMS (TurkcellFastSms101125C)", u"REJECTED", NotDelivered},
    {u"FastSMS (TurkcellFastSms101125C)", u"PENDING", Waiting},
    {u"FastSMS (FastApi)", u"2", Delivered},
    {u"Dataport", u"DELIVERED", Delivered},
    {u"Dataport", u"UNDELIVERED", NotDelivered},
    {u"Dataport", u"EXPIRED", NotDelivered},
    {u"Dataport", u"REJECTED", NotDelivered},
    {u"Dataport", u"PENDING", Waiting},
    {u"Dataport", u"SENT", Waiting},
});

bool matches(const ResultText& r, QStringView result) {
    return r.prefix ? result.startsWith(r.text, Qt::CaseInsensitive)
                    : result.compare(r.text, Qt::CaseInsensitive) == 0;
}
}  // namespace

std::optional<DeliveryOutcome> deliveryOutcome(const QString& service, const QString& result) {
    const QStringView text = QStringView(result).trimmed();
    if (text.isEmpty()) return Waiting;
    for (const ResultText& r : kResults)
        if (r.service == service && matches(r, text)) return r.outcome;
    return std::nullopt;
}
