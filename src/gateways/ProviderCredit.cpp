/*
 * Maps the configured provider selector to the provider's name, its credit operation and a
 * function that asks for the credit as text. Selector "2" is handled first: a setting picks
 * between two services. The rest are looked up in kServices. Entries with a null askCredit are
 * providers with no credit query.
 */
#include "gateways/ProviderCredit.h"

#include <QRegularExpression>

#include "core/Errors.h"
#include "gateways/FastApi.h"
#include "gateways/Pelinta.h"
#include "gateways/TTMesaj.h"
#include "settings/Settings.h"

namespace {
QString pelintaCredit(const AppSettings& s) {
    return QString::number(GetsmsserviceSoap()->CreditBalance(s.userName, s.password));
}

QString fastApiCredit(const AppSettings& s) {
    return QString::number(GetFastApiSoap()->GetCredit(s.userName, s.password, QString()));
}

// The service answers a text; monitoring scripts need a number.
QString ttMesajCredit(const AppSettings& s) {
    const QString answer = GetService1Soap()->getSMSCredit(s.userName, s.password).trimmed();
    // Accepts an optional minus sign, digits and one optional decimal part with a dot or a comma,
    // such as "1250" or "-3,5". It rejects "1 250" and an empty answer.
    static const QRegularExpression number(QStringLiteral("^-?\\d+([.,]\\d+)?$"));
    if (!number.match(answer).hasMatch())
        raiseError(
            QStringLiteral("TTMesaj answered getSMSCredit with \"%1\", not a number").arg(answer));
    return answer;
}

struct Entry {
    QString selector;
    bool anyCase;
    ProviderService service;
};

const Entry kServices[] = {
    {QStringLiteral("1"), false, {QStringLiteral("Pelinta"), "CreditBalance", pelintaCredit}},
    {QStringLiteral("3"), false, {QStringLiteral("plain HTTP post"), {}, nullptr}},
    {QStringLiteral("DataPort"), false, {QStringLiteral("Dataport"), {}, nullptr}},
    {QStringLiteral("TTMESAJ"), true, {QStringLiteral("TTMesaj"), "getSMSCredit", ttMesajCredit}},
};

const ProviderService kFastApi{QStringLiteral("FastSMS (FastApi)"), "GetCredit", fastApiCredit};
const ProviderService kFastSmsOld{QStringLiteral("FastSMS (TurkcellFastSms101125C)"), {}, nullptr};
}  // namespace

ProviderService providerServiceFor(const AppSettings& s) {
    const QString& selector = s.providerSelector;
    // Any text other than exactly "0", including an empty one, selects the newer service.
    if (selector == u"2")
        return readSetting(s.iniPath, Keys::FastSmsNewVersion) != u"0" ? kFastApi : kFastSmsOld;
    for (const Entry& e : kServices)
        if ((e.anyCase ? selector.toUpper() : selector) == e.selector) return e.service;
    return {};
}
