/*
 * Registers the provider's SMS SOAP interface and the text array type it uses. It also gives typed
 * wrappers for sending one message to many recipients and for reading the credit balance. op
 * builds each Operation from a name, a parameter list and a result field, with no return name.
 * dated builds the send parameters as login, two dates, recipients, then the message parameters.
 * The wrappers convert Qt lists to SoapList and back around invoke.
 */
#include "gateways/Pelinta.h"

#include "gateways/GatewayRegistry.h"

using namespace soap;

namespace {
const QString kNs = QStringLiteral("http://192.0.2.10/smsws");
const QString kInterface = QStringLiteral("smsserviceSoap");

// Every array in this interface is a text array: recipients, messages, message ids and send
// results.
FieldDef strings(const char* name) { return textArray(QString::fromLatin1(name)); }

Operation op(const char* name, std::vector<FieldDef> params, FieldDef result) {
    Operation o;
    o.name = QString::fromLatin1(name);
    o.params = std::move(params);
    o.result = std::move(result);
    return o;
}

// Each text becomes one SoapValue in the same order; an empty list gives an empty SoapList.
SoapList toList(const QStringList& texts) {
    SoapList list;
    for (const QString& t : texts) list.emplace_back(t);
    return list;
}
}  // namespace

void registerPelinta(SoapRegistry& registry) {
    // The array type of texts, with no item record type.
    registry.registerArray({QStringLiteral("ArrayOfString"), Kind::Text, {}});
    const QString endpoint = QStringLiteral("http://pelinta.example/api_ws/smsservice.asmx");
    SoapServiceInfo info{.interfaceName = kInterface,
                         .serviceName = QStringLiteral("smsservice"),
                         .portName = QStringLiteral("smsserviceSoap"),
                         .addressKey = QStringLiteral("Pelinta"),
                         .ns = kNs,
                         .actionPattern = kNs + QStringLiteral("/%operationName%"),
                         .endpoint = endpoint,
                         .wsdlAddress = endpoint + QStringLiteral("?wsdl"),
                         .receiveTimeoutMs = 120000};
    // A lambda rather than a shared vector, so each caller gets a fresh list it can append to.
    const auto login = [] { return std::vector<FieldDef>{text("Username"), text("Password")}; };
    // For example, dated({Messages}) gives Username, Password, SendDate, ExpireDate, Recepients,
    // Messages: six parameters in that order.
    const auto dated = [&](std::vector<FieldDef> tail) {
        std::vector<FieldDef> p = login();
        p.push_back(dateTime("SendDate"));
        p.push_back(dateTime("ExpireDate"));
        p.push_back(strings("Recepients"));
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    };
    // No return names: results are found by the general rules.
    info.operations = {
        op("SmsInsert_1_N", dated({renamed(text("Message_"), QStringLiteral("Message"))}),
           strings("Result")),
        op("SmsInsert_N_N", dated({strings("Messages")}), strings("Result")),
        op("SmsStatus", {text("Username"), text("Password"), strings("MessageIDs")},
           strings("Result")),
        op("CreditBalance", login(), integer("Result")),
        op("IdCheck", login(), text("Result")),
    };
    registry.registerInterface(info);
}

std::unique_ptr<smsserviceSoap> GetsmsserviceSoap(bool useWsdl, const QString& address,
                                                  SoapTransport* transport) {
    // Builds the registry on first use, so kInterface is registered before makeClient looks it up.
    gatewayRegistry();
    return makeClient<smsserviceSoap>(kInterface, useWsdl, address, transport);
}

QStringList smsserviceSoap::SmsInsert_1_N(const QString& username, const QString& password,
                                          const QDateTime& sendDate, const QDateTime& expireDate,
                                          const QStringList& recepients, const QString& message_) {
    const SoapValue result =
        invoke(QStringLiteral("SmsInsert_1_N"),
               {username, password, sendDate, expireDate, toList(recepients), message_});
    QStringList out;
    // Each list element is read as text; a result with no elements gives an empty list.
    for (const SoapValue& v : result.list()) out << v.text();
    return out;
}

qint32 smsserviceSoap::CreditBalance(const QString& username, const QString& password) {
    return invoke(QStringLiteral("CreditBalance"), {username, password}).integer();
}
