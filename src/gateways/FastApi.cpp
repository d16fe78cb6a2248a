/*
 * Describes the SMS service's SOAP operations to the registry and gives thin typed wrappers over
 * the generic client call. operations() is the one table of operation names, parameter lists and
 * result kinds. registerFastApi turns it into the SOAP interface with named "…Result" elements,
 * and registerHttpInterface turns the same table into two more interfaces whose parameters and
 * results are all texts. GetFastApiSoap touches gatewayRegistry() first, so the interface exists
 * before makeClient looks it up by name.
 */
#include "gateways/FastApi.h"

#include "gateways/GatewayRegistry.h"

using namespace soap;

namespace {
const QString kNs = QStringLiteral("http://tempuri.org/");
const QString kInterface = QStringLiteral("FastApiSoap");

struct OpDecl {
    const char* name;
    std::vector<FieldDef> params;
    Kind result;
};

// The three send operations share this ten-parameter list and differ only in the recipient's field
// name, placed fourth. SendSms passes its values to invoke in this same order.
std::vector<FieldDef> sendParams(const char* recipient) {
    return {text("userName"),        text("password"),
            text("sender"),          text(QString::fromLatin1(recipient)),
            text("messageContent"),  text("msgSpecialId"),
            boolean("isOtn"),        text("headerCode"),
            integer("responseType"), text("optionalParameters")};
}

// Only GetCredit is Kind::Integer. The kind decides the result field's type and whether it is
// optional in registerFastApi, and the "int" or "string" return name in registerHttpInterface.
std::vector<OpDecl> operations() {
    return {
        {"SendSms", sendParams("phone"), Kind::Text},
        {"SendSmsTaxNo", sendParams("taxno"), Kind::Text},
        {"SendSmsTckn", sendParams("tckn"), Kind::Text},
        {"GetStatus",
         {text("userName"), text("password"), text("id"), integer("responseType"),
          text("optionalParameters")},
         Kind::Text},
        {"GetSenderInfo",
         {text("userName"), text("password"), integer("responseType"), text("optionalParameters")},
         Kind::Text},
        {"GetCredit",
         {text("userName"), text("password"), text("optionalParameters")},
         Kind::Integer},
    };
}

// The HTTP GET/POST twins: same operations, every parameter and result a text.
void registerHttpInterface(SoapRegistry& registry, const char* name) {
    SoapServiceInfo info;
    info.interfaceName = QString::fromLatin1(name);
    info.ns = kNs;
    // An empty action pattern, unlike the SOAP interface's namespace followed by the operation
    // name.
    info.actionPattern = QString();
    for (const OpDecl& d : operations()) {
        Operation op;
        op.name = QString::fromLatin1(d.name);
        // Only each parameter's name is kept, so the isOtn boolean and the responseType integer
        // become texts as well.
        for (const FieldDef& p : d.params) op.params.push_back(text(p.name));
        // The return element is named after the type: GetCredit gets "int" and the other five get
        // "string".
        op.returnName =
            d.result == Kind::Integer ? QStringLiteral("int") : QStringLiteral("string");
        op.result = text(op.returnName);
        info.operations.push_back(op);
    }
    registry.registerInterface(info);
}
}  // namespace

void registerFastApi(SoapRegistry& registry) {
    const QString endpoint = QStringLiteral("http://fastapi.fastsms.example/FastApi.asmx");
    // Fields that are not named keep their defaults. The 120000 ms receive timeout is two minutes.
    SoapServiceInfo info{.interfaceName = kInterface,
                         .serviceName = QStringLiteral("FastApi"),
                         .portName = QStringLiteral("FastApiSoap"),
                         .addressKey = QStringLiteral("FastApi"),
                         .ns = kNs,
                         .actionPattern = kNs + QStringLiteral("%operationName%"),
                         .endpoint = endpoint,
                         .wsdlAddress = endpoint + QStringLiteral("?WSDL"),
                         .receiveTimeoutMs = 120000};
    for (const OpDecl& d : operations()) {
        Operation op;
        op.name = QString::fromLatin1(d.name);
        op.params = d.params;
        // For example, GetCredit answers in "GetCreditResult".
        op.returnName = op.name + QStringLiteral("Result");
        op.result = d.result == Kind::Integer ? integer(op.returnName) : text(op.returnName);
        // Text results may be absent from the answer; the integer credit result is required.
        op.resultOptional = d.result == Kind::Text;
        info.operations.push_back(op);
    }
    registry.registerInterface(info);
    // Both twins are built from operations() again, after the SOAP interface.
    registerHttpInterface(registry, "FastApiHttpGet");
    registerHttpInterface(registry, "FastApiHttpPost");
}

std::unique_ptr<FastApiSoap> GetFastApiSoap(bool useWsdl, const QString& address,
                                            SoapTransport* transport) {
    // Called only for its side effect: it builds the registry on first use, so kInterface is
    // registered before makeClient needs it.
    gatewayRegistry();
    return makeClient<FastApiSoap>(kInterface, useWsdl, address, transport);
}

QString FastApiSoap::SendSms(const QString& userName, const QString& password,
                             const QString& sender, const QString& phone,
                             const QString& messageContent, const QString& msgSpecialId, bool isOtn,
                             const QString& headerCode, qint32 responseType,
                             const QString& optionalParameters) {
    // The values follow sendParams' order, with phone in the recipient slot.
    return invoke(QStringLiteral("SendSms"),
                  {userName, password, sender, phone, messageContent, msgSpecialId, isOtn,
                   headerCode, responseType, optionalParameters})
        .text();
}

QString FastApiSoap::GetStatus(const QString& userName, const QString& password, const QString& id,
                               qint32 responseType, const QString& optionalParameters) {
    return invoke(QStringLiteral("GetStatus"),
                  {userName, password, id, responseType, optionalParameters})
        .text();
}

qint32 FastApiSoap::GetCredit(const QString& userName, const QString& password,
                              const QString& optionalParameters) {
    return invoke(QStringLiteral("GetCredit"), {userName, password, optionalParameters}).integer();
}
