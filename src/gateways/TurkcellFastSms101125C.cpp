/*
 * Describes a SOAP 1.2 literal-parameter SMS service to a SoapRegistry and wraps its six
 * operations in typed methods. Registration first adds one record type per request and response,
 * with every member optional text. It then adds the main interface, where each operation takes the
 * record named after it and returns the record named with a Response suffix, and finally two HTTP
 * interfaces that carry only SendSmsSimple. The factory calls gatewayRegistry() before handing the
 * interface name to makeClient. Each wrapper sends its request record through SoapClient::invoke
 * by operation name and returns the record read from the answer.
 */
#include "gateways/TurkcellFastSms101125C.h"

#include "gateways/GatewayRegistry.h"

using namespace soap;

namespace {
// Namespace of every record and of all three interfaces; the main interface's action pattern is
// built on it.
const QString kNs = QStringLiteral("http://tempuri.org/");
const QString kInterface = QStringLiteral("TurkcellFastSms101125CSoap");

// One record type: its element name and member names in wire order, since recordBody writes
// members by index.
struct RecordDecl {
    const char* name;
    QStringList members;
};

// Every member is an optional text, written in this order.
const RecordDecl kRecords[] = {
    {"SendSmsSimple",
     {"UserName", "Password", "Sender", "Phone", "MessageContent", "MsgSpecialId"}},
    {"SendSmsSimpleResponse", {"SendSmsSimpleResult"}},
    {"SendSms",
     {"UserName", "Password", "Sender", "Phone", "MessageContent", "MsgSpecialId", "MsgIdList"}},
    {"SendSmsResponse", {"SendSmsResult", "MsgIdList"}},
    {"SendSmsWithScrMsIsdn",
     {"srcMSISDN", "UserName", "Password", "Sender", "Phone", "MessageContent", "MsgSpecialId",
      "MsgIdList"}},
    {"SendSmsWithScrMsIsdnResponse", {"SendSmsWithScrMsIsdnResult", "MsgIdList"}},
    {"SendSmsTCKNo",
     {"UserName", "Password", "Sender", "Phone", "MessageContent", "MsgSpecialId", "MsgIdList"}},
    {"SendSmsTCKNoResponse", {"SendSmsTCKNoResult", "MsgIdList"}},
    {"SendSmsTR",
     {"UserName", "Password", "Sender", "Phone", "MessageContent", "MsgSpecialId", "MsgIdList"}},
    {"SendSmsTRResponse", {"SendSmsTRResult", "MsgIdList"}},
    {"GetSmsReport", {"UserName", "Password", "Sender", "MsgIdList"}},
    {"GetSmsReportResponse", {"GetSmsReportResult", "TurkcellMsgIdReportList"}},
};

// The two whose callers store what they read: a missing answer must fail.
const QStringList kResultRequired = {"SendSmsTR", "GetSmsReport"};

// Passes the request as the only argument, because in the literal-parameter form buildEnvelope
// raises an error unless there is exactly one non-null record.
SoapRecordPtr call(SoapClient& client, const char* op, const SoapRecordPtr& request) {
    return client.invoke(QString::fromLatin1(op), {request}).record();
}

// Same namespace but no action pattern, with only SendSmsSimple taking six required text
// parameters and returning a text result named "string".
void registerHttpInterface(SoapRegistry& registry, const char* name) {
    SoapServiceInfo info;
    info.interfaceName = QString::fromLatin1(name);
    info.ns = kNs;
    info.actionPattern = QString();
    Operation op;
    op.name = QStringLiteral("SendSmsSimple");
    for (const char* p :
         {"UserName", "Password", "Sender", "Phone", "MessageContent", "MsgSpecialId"})
        op.params.push_back(text(QString::fromLatin1(p)));
    op.returnName = QStringLiteral("string");
    op.result = text(QStringLiteral("string"));
    info.operations.push_back(op);
    registry.registerInterface(info);
}
}  // namespace

void registerTurkcellFastSms101125C(SoapRegistry& registry) {
    for (const RecordDecl& r : kRecords) {
        RecordType type;
        type.name = QString::fromLatin1(r.name);
        type.literalParameter = true;
        // Optional members the caller never set are left out of the request, and members absent
        // from the answer stay unset.
        for (const QString& m : r.members) type.members.push_back(text(m, Optional));
        registry.registerRecord(type);
    }
    const QString endpoint =
        QStringLiteral("http://api1.fastsms.example/TurkcellFastSms101125C.asmx");
    // Literal parameters put the request record's element straight into the Body and make
    // readAnswer search the Body itself for the response; soap12 moves the action into
    // Content-Type; 120000 ms is the two-minute receive time-out makeClient applies.
    SoapServiceInfo info{.interfaceName = kInterface,
                         .serviceName = QStringLiteral("TurkcellFastSms101125C"),
                         .portName = QStringLiteral("TurkcellFastSms101125CSoap12"),
                         .addressKey = QStringLiteral("FastSMS"),
                         .ns = kNs,
                         .actionPattern = kNs + QStringLiteral("%operationName%"),
                         .literalParameters = true,
                         .soap12 = true,
                         .endpoint = endpoint,
                         .wsdlAddress = endpoint + QStringLiteral("?WSDL"),
                         .receiveTimeoutMs = 120000};
    // Interface order: the contract's own.
    for (const char* name : {"SendSmsSimple", "SendSms", "SendSmsWithScrMsIsdn", "SendSmsTCKNo",
                             "SendSmsTR", "GetSmsReport"}) {
        Operation op;
        op.name = QString::fromLatin1(name);
        // For example SendSms returns SendSmsResponse, which findResult matches case-insensitively
        // among the Body's children.
        op.returnName = op.name + QStringLiteral("Response");
        op.params = {record(op.name, op.name)};
        op.result = record(op.returnName, op.returnName);
        // Only SendSmsTR and GetSmsReport raise an error on a missing response element; for the
        // other four readAnswer returns an empty value.
        op.requireResult = kResultRequired.contains(op.name);
        info.operations.push_back(op);
    }
    registry.registerInterface(info);
    registerHttpInterface(registry, "TurkcellFastSms101125CHttpGet");
    registerHttpInterface(registry, "TurkcellFastSms101125CHttpPost");
}

std::unique_ptr<TurkcellFastSms101125CSoap> GetTurkcellFastSms101125CSoap(
    bool useWsdl, const QString& address, SoapTransport* transport) {
    gatewayRegistry();
    return makeClient<TurkcellFastSms101125CSoap>(kInterface, useWsdl, address, transport);
}

// The wrappers differ only in the operation name, which must match one registered above or invoke
// raises an error.
SoapRecordPtr TurkcellFastSms101125CSoap::SendSmsSimple(const SoapRecordPtr& r) {
    return call(*this, "SendSmsSimple", r);
}
SoapRecordPtr TurkcellFastSms101125CSoap::SendSms(const SoapRecordPtr& r) {
    return call(*this, "SendSms", r);
}
SoapRecordPtr TurkcellFastSms101125CSoap::SendSmsWithScrMsIsdn(const SoapRecordPtr& r) {
    return call(*this, "SendSmsWithScrMsIsdn", r);
}
SoapRecordPtr TurkcellFastSms101125CSoap::SendSmsTCKNo(const SoapRecordPtr& r) {
    return call(*this, "SendSmsTCKNo", r);
}
SoapRecordPtr TurkcellFastSms101125CSoap::SendSmsTR(const SoapRecordPtr& r) {
    return call(*this, "SendSmsTR", r);
}
SoapRecordPtr TurkcellFastSms101125CSoap::GetSmsReport(const SoapRecordPtr& r) {
    return call(*this, "GetSmsReport", r);
}
