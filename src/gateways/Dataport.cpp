/*
 * Describes a SOAP provider's web services to a SoapRegistry: its enumerations, its record types
 * with their array types, and two service interfaces whose operations come from declaration
 * tables. registerDataport fills the registry. The Get functions call gatewayRegistry() and then
 * build a client through makeClient with the interface name. The typed wrappers at the end each
 * call invoke with the operation's declared name and read the answer as a record or, for
 * Register_, as text.
 */
#include "gateways/Dataport.h"

#include "gateways/GatewayRegistry.h"

using namespace soap;

namespace {
// Shared by both services as their namespace and as the prefix of the SOAP action, which is this
// namespace followed by the operation name placeholder.
const QString kNs = QStringLiteral("http://ws.dataport.example/");
const QString kMessageInterface = QStringLiteral("MessageServicesSoap");
const QString kReportInterface = QStringLiteral("ReportServicesSoap");

// Texts, records and arrays are optional; enumerations and integers are always written.
FieldDef T(const char* n) { return text(QString::fromLatin1(n), Optional); }
// Integer fields are built without Optional, so they are always written.
FieldDef I(const char* n) { return integer(QString::fromLatin1(n)); }
FieldDef E(const char* n, const char* type) {
    return enumeration(QString::fromLatin1(n), QString::fromLatin1(type));
}
FieldDef R(const char* n, const char* type) {
    return record(QString::fromLatin1(n), QString::fromLatin1(type), Optional);
}
// The item element name and the item type are both the item argument; A("Results", "Result") is an
// optional array named Results whose items are Result records.
FieldDef A(const char* n, const char* item) {
    return recordArray(QString::fromLatin1(n), QString::fromLatin1(item), QString::fromLatin1(item),
                       Optional);
}
FieldDef B(const char* n) { return bytes(QString::fromLatin1(n), Optional); }
// Declared as Message_ and passed to renamed with Message; the File_ parameter in operation
// follows the same pattern.
FieldDef Message() { return renamed(T("Message_"), QStringLiteral("Message")); }

std::vector<RecordType> records() {
    // A function rather than a vector, so each request that shares the eight leading send fields
    // gets its own copy to extend.
    const auto sendHead = [] {
        return std::vector<FieldDef>{
            T("SessionID"),   E("Operator", "Operators"), T("GroupID"),  T("Orginator"),
            T("ShortNumber"), E("Isunicode", "Unicode"),  T("SendDate"), T("DeleteDate")};
    };
    // Takes head by value and appends tail; sendHead() plus MessageList gives SendSMSRequest its
    // nine fields.
    auto with = [](std::vector<FieldDef> head, std::initializer_list<FieldDef> tail) {
        head.insert(head.end(), tail);
        return head;
    };
    // Built anew at every call. CancelID and MessageID hold their value in a Text field flagged
    // TextContent, and InboxResponse's Error is the one field flagged Unqualified.
    return {
        {"Session", {T("AccountNumber"), T("UserName"), T("Password")}},
        {"GSM", {T("Value")}},
        {"TCNO", {T("Value")}},
        {"TAXNO", {T("Value")}},
        {"Content", {T("Value")}},
        {"Result", {T("MessageID"), T("Status")}},
        {"SendMessageResponse", {A("Results", "Result"), T("Error")}},
        {"CreateGroupRequest", {T("SessionID"), T("GroupName")}},
        {"CreateGroupResponse", {T("Result"), T("GroupID")}},
        {"CancelID", {text("Text", TextContent)}},
        {"CancelMessagesRequest", {A("CancelIDs", "CancelID"), T("SessionID")}},
        {"CanceledMessage", {T("Status"), T("MessageID")}},
        {"CancelMessagesResponse", {A("CanceledMessage", "CanceledMessage"), T("Error")}},
        {"MessageList", {A("GSMList", "GSM"), A("ContentList", "Content")}},
        {"TCMessageList", {A("TCNOList", "TCNO"), A("ContentList", "Content")}},
        {"TAXMessageList", {A("TAXNOList", "TAXNO"), A("ContentList", "Content")}},
        {"SendSMSRequest", with(sendHead(), {R("MessageList", "MessageList")})},
        {"SendTCNoSMSRequest", with(sendHead(), {R("TCMessageList", "TCMessageList")})},
        {"SendTaxNoSMSRequest", with(sendHead(), {R("TaxMessageList", "TAXMessageList")})},
        {"WPContent", {T("URL"), T("Indicator")}},
        {"WPList", {A("GSMList", "GSM"), A("WPContentList", "WPContent")}},
        {"SendWappushRequest",
         {T("SessionID"), E("Operator", "Operators"), T("GroupID"), T("Orginator"),
          T("ShortNumber"), T("SendDate"), T("DeleteDate"), R("WPList", "WPList")}},
        {"MMSContent", {B("MMSFile"), T("FileName"), T("Subject"), Message(), T("Smil")}},
        {"SendMMSRequest",
         {T("SessionID"), E("Operator", "Operators"), T("GroupID"), T("Orginator"),
          T("ShortNumber"), T("SendDate"), T("DeleteDate"), A("GSMList", "GSM"), T("FileID"),
          R("MMSContent", "MMSContent")}},
        {"SendMMSResponse", {T("MMSFileID"), A("Results", "Result"), T("Error")}},
        {"FileSMSRequest",
         {T("SessionID"), E("Operator", "Operators"), T("Orginator"), T("ShortNumber"),
          E("Isunicode", "Unicode"), T("SendDate"), T("DeleteDate"), Message(),
          E("ControlType", "FileControl"), T("FileName")}},
        {"FileSMSResponse", {T("Result"), T("GroupID"), T("FileID")}},
        {"InboxRequest",
         {T("LastDate"), T("FirstDate"), E("State", "MessageState"), E("Operator", "Operators"),
          T("Prefix"), T("ShortNumber"), T("SessionID")}},
        {"InboxMessage",
         {T("MessageID"), T("Sender"), T("SourceNumber"), Message(), T("SendDate"), T("State"),
          T("Operator")}},
        {"InboxResponse",
         {text("Error", Optional | Unqualified), A("InboxMessageList", "InboxMessage")}},
        {"TckGsmSearchRequest",
         {T("SessionID"), E("Operator", "Operators"), T("Orginator"), T("ShortNumber"),
          A("TCNoList", "TCNO")}},
        {"TckGsmConfirmRequest",
         {T("SessionID"), E("Operator", "Operators"), T("Orginator"), T("ShortNumber"),
          A("TCNoList", "TCNO"), A("GSMList", "GSM")}},
        // ReportServices
        {"MessageID", {text("Text", TextContent)}},
        {"MessageStatusRequest", {T("SessionID"), A("MessageIDs", "MessageID")}},
        {"MessageStatus",
         {T("MessageID"), T("PhoneNumber"), T("Status"), T("ErrorCode"), T("DeliveredDate")}},
        {"MessageStatusResponse", {T("Error"), A("MessageStatusList", "MessageStatus")}},
        {"FileStatusRequest", {T("SessionID"), T("GroupID"), T("FileID")}},
        {"FileStatusResponse",
         {T("Error"), T("GroupID"), T("FileID"), T("FileName"), T("FileStatus"), I("Total"),
          I("Success"), I("Incorrect")}},
    };
}

// The two lists of each enumeration line up by position and differ only where the first carries a
// trailing underscore, as in Name_ and Read_.
const std::vector<EnumType> kEnumerations = {
    {"FileControl",
     {"UnControl", "Size", "Name_", "Size_Name"},
     {"UnControl", "Size", "Name", "Size_Name"}},
    {"Operators", {"Turkcell", "Avea", "Vodafone"}, {"Turkcell", "Avea", "Vodafone"}},
    {"Unicode", {"Yes", "No"}, {"Yes", "No"}},
    {"MessageState", {"Read_", "Unread"}, {"Read", "Unread"}},
};

struct OpDecl {
    const char* name;
    const char* request;   // parameter name and record type
    const char* response;  // record type; nullptr: a text result
};

// Register_ is the only message operation with a text result; every other entry names a response
// record, and SendMessageResponse serves six of them.
const OpDecl kMessageOps[] = {
    {"Register_", "Session", nullptr},
    {"SendSMS", "SendSMSRequest", "SendMessageResponse"},
    {"SendTCNOSMS", "SendTCNoSMSRequest", "SendMessageResponse"},
    {"SendWapPush", "SendWappushRequest", "SendMessageResponse"},
    {"SendMMS", "SendMMSRequest", "SendMMSResponse"},
    {"SendTAXNOSMS", "SendTaxNoSMSRequest", "SendMessageResponse"},
    {"GetInboxMessages", "InboxRequest", "InboxResponse"},
    {"CreateSendGroup", "CreateGroupRequest", "CreateGroupResponse"},
    {"SendFileSMS", "FileSMSRequest", "FileSMSResponse"},
    {"SendTCNOSearchGSM", "TckGsmSearchRequest", "SendMessageResponse"},
    {"SendTCNOConfirmGSM", "TckGsmConfirmRequest", "SendMessageResponse"},
    {"CancelMessages", "CancelMessagesRequest", "CancelMessagesResponse"},
};

const OpDecl kReportOps[] = {
    {"GetMessageStatus", "MessageStatusRequest", "MessageStatusResponse"},
    {"GetFileStatus", "FileStatusRequest", "FileStatusResponse"},
};

// Only these two operations get requireResult; all others have it false, while resultOptional is
// true for every operation.
const QStringList kResultRequired = {"SendSMS", "GetMessageStatus"};

// Builds one operation from a table entry. Its single parameter is a record named after the
// request type. Its result is named from wireName() with Result appended, and is a record when a
// response type is given and text otherwise.
Operation operation(const OpDecl& d) {
    Operation op;
    op.name = QString::fromLatin1(d.name);
    // Register_ alone gets an external name, Register, and it is set before returnName is derived
    // from wireName().
    if (op.name == u"Register_") op.external = QStringLiteral("Register");
    op.returnName = op.wireName() + QStringLiteral("Result");
    op.resultOptional = true;
    op.params = {record(QString::fromLatin1(d.request), QString::fromLatin1(d.request))};
    // SendFileSMS takes a second, byte parameter, built without Optional unlike the B fields.
    if (op.name == u"SendFileSMS")
        op.params.push_back(renamed(bytes("File_"), QStringLiteral("File")));
    op.result =
        d.response ? record(op.returnName, QString::fromLatin1(d.response)) : text(op.returnName);
    op.requireResult = kResultRequired.contains(op.name);
    return op;
}

// The endpoint is the fixed host plus path, and the WSDL address appends wsdlQuery as given, so
// MessageServices ends in ?wsdl and ReportServices in ?WSDL.
template <size_t N>
void registerService(SoapRegistry& registry, const QString& interfaceName, const char* service,
                     const char* key, const char* path, const char* wsdlQuery,
                     const OpDecl (&ops)[N]) {
    const QString endpoint =
        QStringLiteral("http://api.dataport.example") + QString::fromLatin1(path);
    // The port name is the interface name itself, while the service name comes from the service
    // argument.
    SoapServiceInfo info{.interfaceName = interfaceName,
                         .serviceName = QString::fromLatin1(service),
                         .portName = interfaceName,
                         .addressKey = QString::fromLatin1(key),
                         .ns = kNs,
                         .actionPattern = kNs + QStringLiteral("%operationName%"),
                         .endpoint = endpoint,
                         .wsdlAddress = endpoint + QString::fromLatin1(wsdlQuery)};
    for (const OpDecl& d : ops) info.operations.push_back(operation(d));
    registry.registerInterface(info);
    // The HTTP GET/POST twins have no operations.
    for (const char* twin : {"HttpGet", "HttpPost"}) {
        SoapServiceInfo empty;
        empty.interfaceName = QString::fromLatin1(service) + QString::fromLatin1(twin);
        empty.ns = kNs;
        registry.registerInterface(empty);
    }
}
}  // namespace

// Enumerations go first, then each record after the ArrayOf types of its array members. An array
// type is passed once per member that holds it, so the GSM list type is passed once for each of
// the four records with a GSM list.
void registerDataport(SoapRegistry& registry) {
    for (const EnumType& e : kEnumerations) registry.registerEnumeration(e);
    // records() returns a temporary that lives for the whole loop, so each record can be moved
    // into the registry once its members have been read.
    for (RecordType& r : records()) {
        for (const FieldDef& m : r.members)
            if (m.kind == Kind::Array)
                registry.registerArray(
                    {QStringLiteral("ArrayOf") + m.typeName, Kind::Record, m.typeName});
        registry.registerRecord(std::move(r));
    }
    registerService(registry, kMessageInterface, "MessageServices", "DataportMessage",
                    "/MessageServices.asmx", "?wsdl", kMessageOps);
    registerService(registry, kReportInterface, "ReportServices", "DataportReport",
                    "/ReportServices.asmx", "?WSDL", kReportOps);
}

// Calls gatewayRegistry() before makeClient, which gets the message interface name along with the
// WSDL choice, the address and the transport unchanged.
std::unique_ptr<MessageServicesSoap> GetMessageServicesSoap(bool useWsdl, const QString& address,
                                                            SoapTransport* transport) {
    gatewayRegistry();
    return makeClient<MessageServicesSoap>(kMessageInterface, useWsdl, address, transport);
}

std::unique_ptr<ReportServicesSoap> GetReportServicesSoap(bool useWsdl, const QString& address,
                                                          SoapTransport* transport) {
    gatewayRegistry();
    return makeClient<ReportServicesSoap>(kReportInterface, useWsdl, address, transport);
}

// Register_ has no response record, so its answer is read as text; SendSMS and GetMessageStatus
// read a record.
QString MessageServicesSoap::Register_(const SoapRecordPtr& session) {
    return invoke(QStringLiteral("Register_"), {session}).text();
}

SoapRecordPtr MessageServicesSoap::SendSMS(const SoapRecordPtr& request) {
    return invoke(QStringLiteral("SendSMS"), {request}).record();
}

SoapRecordPtr ReportServicesSoap::GetMessageStatus(const SoapRecordPtr& request) {
    return invoke(QStringLiteral("GetMessageStatus"), {request}).record();
}
