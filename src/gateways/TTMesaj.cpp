/*
 * Registers the provider's SOAP interface from compact tables. records() lists the result record
 * types and kOperations lists each operation's parameter names and result kind. parameter and
 * operation expand these into FieldDef and Operation values. registerTTMesaj registers the record
 * types and their ArrayOf array types before the interface. GetService1Soap builds the registry
 * before its client looks the interface up, and the three wrappers pass arguments to invoke in
 * declared parameter order.
 */
#include "gateways/TTMesaj.h"

#include "gateways/GatewayRegistry.h"

using namespace soap;

namespace {
const QString kNs = QStringLiteral("http://tempuri.org/");
const QString kInterface = QStringLiteral("Service1Soap");

FieldDef T(const QString& n) { return text(n, Optional); }
FieldDef I(const QString& n) { return integer(n); }
FieldDef A(const char* n, const char* item) {
    return recordArray(QString::fromLatin1(n), QString::fromLatin1(item), QString::fromLatin1(item),
                       Optional);
}

// Field types follow each record's declaration. For example, ServisHata is an integer in Sms,
// SmsPaket, Kisi and KisiAlt but a text in BlackListResult and TTQuota.
std::vector<RecordType> records() {
    return {
        {"Sms",
         {I("ServisHata"), T("Id"), T("PaketId"), T("GonderimTarih"), T("UlasimTarih"), T("Origin"),
          T("Alici"), I(QStringLiteral("MesajUzunluğu")), I("GonderimDurum"),
          T("GonderimDurumAciklama"), T("Icerik")}},
        {"BlackListResult", {T("ServisHata"), A("UserList", "User")}},
        {"TTQuota",
         {T("ServisHata"), I("Amount"), I("ExtID"), T("ExpireTime"), I("InitialAmount")}},
        {"SmsPaket",
         {I("ServisHata"), T("PaketId"), T("Icerik"), T("Origin"),
          I(QStringLiteral("MesajUzunluğu")), I("MesajAdeti"), T("GonderimTarih"),
          I(QStringLiteral("İletilen")), I("Bekleyen"), I("Hatali"), I("ZamanAsimi")}},
        {"User", {T("GSM"), T("Date")}},
        {"KisiAlt", {I("ServisHata"), T("KullaniciAdi"), T("Unvan")}},
        {"Group", {renamed(T("Name_"), QStringLiteral("Name")), I("ID"), I("Adet")}},
        {"reportSmsSummaryResult", {rawXml("schema")}},
        {"SmsSonuc", {T("Sonuc"), T("Kontor")}},
        {"Kisi",
         {I("ServisHata"), T("Unvan"), T("Kontor"), T("SMSTip"), A("OriginList", "Originn"),
          T("url")}},
        {"Originn", {T("OriginName"), I("ID")}},
    };
}

// Parameters are texts unless named in kIntegerParams; a trailing '_' marks a
// declared name sent without it.
struct OpDecl {
    const char* name;
    QStringList params;
    // Kind::None means the operation has no return element at all.
    Kind result;
    const char* resultType = nullptr;  // record type, or array item record type
};

// Matched by exact name; every other parameter is sent as text.
const QStringList kIntegerParams = {"BekleyenleriGetir", "msgcount", "SPCallNumber"};

// message_ ends in '_', so parameter() gives it the external name message.
const QStringList kSend = {"username", "password", "numbers", "message_", "origin", "sd", "ed"};
const QStringList kNtoN = {"username", "password", "xmData", "origin", "sd", "ed"};
const QStringList kLogin = {"username", "password"};

// An Array result with no resultType, as for getSmsOriginatorListbyList, becomes a text array with
// item name "string".
const std::vector<OpDecl> kOperations = {
    {"reportSmsSummary",
     {"username", "password", "startdate", "enddate"},
     Kind::Record,
     "reportSmsSummaryResult"},
    {"getSmsDetailFromIDList", {"username", "password", "msgid"}, Kind::Array, "Sms"},
    {"getSmsDetailFromIDListbyStatus",
     {"username", "password", "msgid", "BekleyenleriGetir"},
     Kind::Array,
     "Sms"},
    {"reportSmsSummaryList",
     {"username", "password", "startdate", "enddate"},
     Kind::Array,
     "SmsPaket"},
    {"getSmsOriginatorListbyList", kLogin, Kind::Array},
    {"getSmsDetailFromID", {"username", "password", "msgid"}, Kind::Text},
    {"getSmsOriginatorList", kLogin, Kind::Text},
    {"getSMSCredit", kLogin, Kind::Text},
    {"getTTKontor", kLogin, Kind::Record, "TTQuota"},
    {"getBalckList", {"username", "password", "date"}, Kind::Record, "BlackListResult"},
    {"sendSingleSMS", kSend, Kind::Text},
    {"sendSingleSMSEndDate", kSend, Kind::Text},
    {"sendSingleSMSXML", {"username", "password", "XML"}, Kind::Text},
    {"sendNtoNSMS", kNtoN, Kind::Text},
    {"DLL_ALICI_EKLE",
     {"username", "password", "xmData", "_mesajXML", "_MsgTime", "_startDateXML", "origin",
      "msgcount", "SPCallNumber"},
     Kind::Text},
    {"sendSMSbyInteractive", {"ACODE", "UCODE", "Message_", "senderGSM"}, Kind::None},
    {"sendSingleSMSobj", kSend, Kind::Record, "SmsSonuc"},
    {"sendNtoNSMSobjobjeski", kNtoN, Kind::Record, "SmsSonuc"},
    {"sendNtoNSMSobj", kNtoN, Kind::Record, "SmsSonuc"},
    {"GetUserInfo", kLogin, Kind::Record, "Kisi"},
    {"GetSubUserList", kLogin, Kind::Array, "KisiAlt"},
    {"getGroupList", kLogin, Kind::Array, "Group"},
    {"SendGroupMessage",
     {"username", "password", "Message_", "xml", "SendDate", "EndDate", "Origin"},
     Kind::Text},
    {"getCreditMobile", kLogin, Kind::Text},
};

// For example, "msgcount" becomes an integer and "Message_" a text with external name "Message".
// "_mesajXML" keeps its leading underscore, because only a trailing one is removed.
FieldDef parameter(const QString& name) {
    FieldDef p = kIntegerParams.contains(name) ? integer(name) : text(name);
    if (name.endsWith(u'_')) p.external = name.chopped(1);
    return p;
}

Operation operation(const OpDecl& d) {
    Operation op;
    op.name = QString::fromLatin1(d.name);
    for (const QString& p : d.params) op.params.push_back(parameter(p));
    // No return name, result or optional flag is set, so the answer is not described.
    if (d.result == Kind::None) return op;
    op.returnName = op.name + QStringLiteral("Result");
    // Every result that is declared is optional, so an answer may leave it out.
    op.resultOptional = true;
    const QString type = d.resultType ? QString::fromLatin1(d.resultType) : QString();
    switch (d.result) {
        case Kind::Record:
            op.result = record(op.returnName, type);
            break;
        case Kind::Array:
            // A record array uses the type for both the item element name and the item type; for
            // example, getGroupList gives an array of "Group" records.
            op.result = type.isEmpty() ? textArray(op.returnName, QStringLiteral("string"))
                                       : recordArray(op.returnName, type, type);
            break;
        // Text, the only other kind in kOperations, gives a text result.
        default:
            op.result = text(op.returnName);
    }
    return op;
}
}  // namespace

void registerTTMesaj(SoapRegistry& registry) {
    // Each record type is moved out of the temporary vector that records() returns.
    for (RecordType& r : records()) registry.registerRecord(std::move(r));
    // Each of these six item types gets an array type named "ArrayOf" plus the item, for example
    // ArrayOfSms of Sms records.
    for (const char* item : {"User", "Sms", "SmsPaket", "Group", "Originn", "KisiAlt"})
        registry.registerArray({QStringLiteral("ArrayOf") + QString::fromLatin1(item), Kind::Record,
                                QString::fromLatin1(item)});
    registry.registerArray({QStringLiteral("ArrayOfString_"), Kind::Text, {}});
    const QString endpoint = QStringLiteral("http://ws.ttmesaj.example/service1.asmx");
    // No receiveTimeoutMs is named, so it keeps its default, unlike the 120000 ms given in
    // registerFastApi and registerPelinta.
    SoapServiceInfo info{.interfaceName = kInterface,
                         .serviceName = QStringLiteral("Service1"),
                         .portName = QStringLiteral("Service1Soap"),
                         .addressKey = QStringLiteral("TTMesaj"),
                         .ns = kNs,
                         .actionPattern = kNs + QStringLiteral("%operationName%"),
                         .endpoint = endpoint,
                         .wsdlAddress = endpoint + QStringLiteral("?wsdl")};
    for (const OpDecl& d : kOperations) info.operations.push_back(operation(d));
    registry.registerInterface(info);
}

std::unique_ptr<Service1Soap> GetService1Soap(bool useWsdl, const QString& address,
                                              SoapTransport* transport) {
    // Builds the registry on first use, so kInterface is registered before makeClient looks it up.
    gatewayRegistry();
    return makeClient<Service1Soap>(kInterface, useWsdl, address, transport);
}

QString Service1Soap::sendSingleSMS(const QString& username, const QString& password,
                                    const QString& numbers, const QString& message_,
                                    const QString& origin, const QString& sd, const QString& ed) {
    return invoke(QStringLiteral("sendSingleSMS"),
                  {username, password, numbers, message_, origin, sd, ed})
        .text();
}

QString Service1Soap::getSmsDetailFromID(const QString& username, const QString& password,
                                         const QString& msgid) {
    // QueryTTMesajStatus returns this text answer as a message's delivery state.
    return invoke(QStringLiteral("getSmsDetailFromID"), {username, password, msgid}).text();
}

QString Service1Soap::getSMSCredit(const QString& username, const QString& password) {
    // ttMesajCredit checks this text against its number pattern.
    return invoke(QStringLiteral("getSMSCredit"), {username, password}).text();
}
