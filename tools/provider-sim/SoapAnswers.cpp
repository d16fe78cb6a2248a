/*
 * Parses incoming SOAP envelopes just far enough to learn the version, operation and namespace,
 * and builds response and fault envelopes as UTF-8 bytes. providerAnswer passes the request body
 * to inspectSoapRequest, asks isSendOperation whether to charge credit, fetches the operation's
 * inner XML from defaultResponseContent and wraps it with soapEnvelope.
 */
#include "SoapAnswers.h"

#include <QDomDocument>
#include <QStringList>
#include <map>

namespace {
const QString kSoap11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Inner XML of each operation's response element; %1 is the serial number,
// %C the account's credit.
const std::map<QString, QString>& answers() {
    // A function-local static, built once on first use; lookups are case-sensitive, so SendSms and
    // SendSMS are separate entries with different answers.
    static const std::map<QString, QString> table = {
        {"SmsInsert_1_N", "<SmsInsert_1_NResult><string>PLT-%1</string></SmsInsert_1_NResult>"},
        {"SendSmsTR", "<SendSmsTRResult>OK</SendSmsTRResult><MsgIdList>FS-%1</MsgIdList>"},
        {"GetSmsReport", "<GetSmsReportResult>DELIVERED</GetSmsReportResult>"},
        {"SendSms", "<SendSmsResult>0|%1</SendSmsResult>"},
        {"GetStatus", "<GetStatusResult>0|2</GetStatusResult>"},
        {"Register", "<RegisterResult>SESSION-%1</RegisterResult>"},
        {"SendSMS",
         "<SendSMSResult><Results><Result><MessageID>DP-%1</MessageID><Status>OK</Status></Result>"
         "</Results><Error>0</Error></SendSMSResult>"},
        {"GetMessageStatus",
         "<GetMessageStatusResult><Error>0</Error><MessageStatusList><MessageStatus>"
         "<MessageID>DP-%1</MessageID><Status>DELIVERED</Status></MessageStatus></"
         "MessageStatusList>"
         "</GetMessageStatusResult>"},
        {"sendSingleSMS", "<sendSingleSMSResult>*OK*%1</sendSingleSMSResult>"},
        {"getSmsDetailFromID", "<getSmsDetailFromIDResult>ILETILDI</getSmsDetailFromIDResult>"},
        {"CreditBalance", "<CreditBalanceResult>%C</CreditBalanceResult>"},
        {"GetCredit", "<GetCreditResult>%C</GetCreditResult>"},
        {"getSMSCredit", "<getSMSCreditResult>%C</getSMSCreditResult>"},
    };
    return table;
}
}  // namespace

// Namespace processing is on so that localName and namespaceURI work. Unparsable XML, a root other
// than Envelope or a Body with no child element all give the default value, whose valid flag is
// false.
SoapRequestInfo inspectSoapRequest(const QByteArray& body) {
    QDomDocument doc;
    if (!doc.setContent(body, true)) return {};
    const QDomElement env = doc.documentElement();
    if (env.localName() != u"Envelope") return {};
    // This lookup matches the full tag name, so it finds only an unprefixed Body; prefixed bodies
    // such as "s:Body" are handled by the fallback below.
    const QDomElement bodyElement = env.firstChildElement(QStringLiteral("Body"));
    QDomElement first = bodyElement.firstChildElement();
    if (first.isNull()) {
        // Prefixed names: look by local name.
        for (QDomElement e = env.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (e.localName() == u"Body") first = e.firstChildElement();
    }
    if (first.isNull()) return {};
    // Any envelope namespace other than SOAP 1.2 counts as SOAP 1.1.
    return {true, env.namespaceURI() == kSoap12, first.localName(), first.namespaceURI()};
}

// Unknown operations get an empty "<opResult/>". For a known operation, serial 7 and credit 995
// give "0|7" for SendSms and "995" for CreditBalance; literal replace is used so that "%C" is
// never read as a QString::arg placeholder.
QString defaultResponseContent(const QString& operation, int serial, int credit) {
    const auto it = answers().find(operation);
    if (it == answers().end()) return QStringLiteral("<%1Result/>").arg(operation);
    return QString(it->second)
        .replace(QStringLiteral("%1"), QString::number(serial))
        .replace(QStringLiteral("%C"), QString::number(credit));
}

// An exact, case-sensitive match; status, report and credit queries are not in the list, so they
// cost no credit.
bool isSendOperation(const QString& operation) {
    static const QStringList sends = {"SmsInsert_1_N", "SendSmsTR", "SendSms", "SendSMS",
                                      "sendSingleSMS"};
    return sends.contains(operation);
}

QByteArray soapEnvelope(bool soap12, const QString& responseElement, const QString& ns,
                        const QString& content, const QString& header) {
    // A null content gives a self-closing element, while an empty but non-null string gives an
    // open and close pair; the response element declares the request's namespace as its default.
    const QString body =
        content.isNull()
            ? QStringLiteral("<%1 xmlns=\"%2\"/>").arg(responseElement, ns)
            : QStringLiteral("<%1 xmlns=\"%2\">%3</%1>").arg(responseElement, ns, content);
    // The header, when given, goes before the Body, and an empty header adds nothing.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"%1\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">%2<soap:Body>%3</soap:Body>"
               "</soap:Envelope>")
        .arg(soap12 ? kSoap12 : kSoap11, header, body)
        .toUtf8();
}

// The fault string is HTML-escaped and used both as the reason and inside Hata; code is inserted
// unescaped after the "soap:" prefix.
QByteArray soapFault(bool soap12, const QString& faultString, const QString& code) {
    const QString fault =
        soap12 ? QStringLiteral(
                     "<soap:Fault><soap:Code><soap:Value>soap:%1</soap:Value></soap:Code>"
                     "<soap:Reason><soap:Text xml:lang=\"tr\">%2</soap:Text></soap:Reason>"
                     "<soap:Detail><Hata>%2</Hata></soap:Detail></soap:Fault>")
                     .arg(code, faultString.toHtmlEscaped())
               : QStringLiteral(
                     "<soap:Fault><faultcode>soap:%1</faultcode><faultstring>%2</faultstring>"
                     "<detail><Hata>%2</Hata></detail></soap:Fault>")
                     .arg(code, faultString.toHtmlEscaped());
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"%1\">"
               "<soap:Body>%2</soap:Body></soap:Envelope>")
        .arg(soap12 ? kSoap12 : kSoap11, fault)
        .toUtf8();
}
