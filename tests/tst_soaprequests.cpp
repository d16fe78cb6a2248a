/*
 * Pins down the exact HTTP requests the gateway clients send. Each exactRequest row runs one call
 * against a SimFixture and compares the last request on its path with the expected method, HTTP
 * version, Content-Type, SOAPAction and UTF-8 body. initTestCase fixes TZ at +03:00 first, so
 * date-time elements have a known offset. Further tests check that Dataport sends Register and
 * then SendSMS, that endpoint and namespace overrides are read from an INI file, how the FastSMS
 * send address is chosen, that WSDL mode is refused, and that every declared operation of six
 * clients goes out under its expected name.
 */
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <functional>

#include "SimFixture.h"
#include "TestSupport.h"
#include "gateways/Dataport.h"
#include "gateways/FastApi.h"
#include "gateways/ProviderCalls.h"
#include "gateways/TTMesaj.h"
#include "gateways/TurkcellFastSms101125C.h"
#include "gateways/soap/SoapErrors.h"

using namespace soap;

// The exact request of every operation the send cycle and the poll call.
class TestSoapRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exactRequest_data();
    void exactRequest();
    void dataportSendIsTwoRequestsInOrder();
    void servisAdresleriReplacesEndpointAndNamespace();
    void fastSmsSendAddressFollowsSettings_data();
    void fastSmsSendAddressFollowsSettings();
    void wsdlModeIsRefused();
    void everyDeclaredOperationIsCallable();
};

namespace {
using Call = std::function<void()>;

const QString kTempuri = QStringLiteral("http://tempuri.org/");

// The expected envelope, with the SOAP-ENV prefix and the xsd and xsi namespaces in the order the
// clients write them; soap12 picks the 1.2 namespace.
QByteArray envelope(bool soap12, const QString& inner) {
    return (QStringLiteral(
                "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%1\" "
                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>")
                .arg(soap12 ? kSoap12Env : kSoap11Env) +
            inner + QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>"))
        .toUtf8();
}

// The password holds all four XML specials, so each row checks escaping; pw below is its escaped
// form.
AppSettings account() {
    AppSettings s;
    s.userName = QStringLiteral("otel");
    s.password = QStringLiteral("p<&>\"");
    s.sender = QString();  // empty values still give their elements
    s.accountNumber = QStringLiteral("4711");
    s.shortNumber = QString();
    return s;
}

// Common head of FastSMS requests: UserName, Password and Sender in the order the bodies expect.
SoapRecordPtr fastSmsRequest(const char* type) {
    const AppSettings s = account();
    auto r = SoapRecord::create(QString::fromLatin1(type));
    r->set("UserName", s.userName).set("Password", s.password).set("Sender", s.sender);
    return r;
}
}  // namespace

void TestSoapRequests::initTestCase() {
    // Three hours east (POSIX signs are inverted), so local times print with +03:00; tzset applies
    // it.
    qputenv("TZ", "<+03>-3");
    tzset();
}

void TestSoapRequests::exactRequest_data() {
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("soapAction");  // "-": no SOAPAction header
    QTest::addColumn<QByteArray>("body");
    // The password with < & > " written as entity references.
    const QString pw = QStringLiteral("p&lt;&amp;&gt;&quot;");

    // ExpireDate is four hours after SendDate; element names must match exactly, Recepients
    // included.
    QTest::newRow("Pelinta SmsInsert_1_N")
        << Call([] {
               SendPelinta(account(), QStringLiteral("Günaydın"), QStringLiteral("0532 111"),
                           QDateTime(QDate(2018, 6, 1), QTime(9, 5, 7, 250)));
           })
        << ProviderSim::kPelinta << QByteArray("text/xml; charset=utf-8")
        << QByteArray("\"http://192.0.2.10/smsws/SmsInsert_1_N\"")
        << envelope(false,
                    QStringLiteral(
                        "<SmsInsert_1_N xmlns=\"http://192.0.2.10/smsws\"><Username>otel</Username>"
                        "<Password>%1</Password><SendDate>2018-06-01T09:05:07.250+03:00</SendDate>"
                        "<ExpireDate>2018-06-01T13:05:07.250+03:00</ExpireDate><Recepients>"
                        "<string>0532 111</string></Recepients><Message>Günaydın</Message>"
                        "</SmsInsert_1_N>")
                        .arg(pw));

    // SOAP 1.2: the action goes into Content-Type and no SOAPAction header is sent; "a<b" checks
    // escaping in the content.
    QTest::newRow("FastSMS SendSmsTR")
        << Call([] {
               auto r = fastSmsRequest("SendSmsTR");
               r->set("Phone", "555").set("MessageContent", "a<b").set("MsgSpecialId", "7");
               GetTurkcellFastSms101125CSoap()->SendSmsTR(r);
           })
        << ProviderSim::kFastSms
        << QByteArray("application/soap+xml; charset=utf-8;action=\"http://tempuri.org/SendSmsTR\"")
        << QByteArray("-")
        << envelope(true,
                    QStringLiteral(
                        "<SendSmsTR xmlns=\"http://tempuri.org/\"><UserName>otel</UserName>"
                        "<Password>%1</Password><Sender></Sender><Phone>555</Phone>"
                        "<MessageContent>a&lt;b</MessageContent><MsgSpecialId>7</MsgSpecialId>"
                        "</SendSmsTR>")
                        .arg(pw));

    QTest::newRow("FastSMS GetSmsReport")
        << Call([] {
               auto r = fastSmsRequest("GetSmsReport");
               r->set("MsgIdList", "FS-1");
               GetTurkcellFastSms101125CSoap()->GetSmsReport(r);
           })
        << ProviderSim::kFastSms
        << QByteArray(
               "application/soap+xml; charset=utf-8;action=\"http://tempuri.org/GetSmsReport\"")
        << QByteArray("-")
        << envelope(true,
                    QStringLiteral(
                        "<GetSmsReport xmlns=\"http://tempuri.org/\"><UserName>otel</UserName>"
                        "<Password>%1</Password><Sender></Sender><MsgIdList>FS-1</MsgIdList>"
                        "</GetSmsReport>")
                        .arg(pw));

    // Boolean true and integer 1 go out as the text true and 1; empty strings still give their
    // elements.
    QTest::newRow("FastApi SendSms")
        << Call([] {
               const AppSettings s = account();
               GetFastApiSoap()->SendSms(s.userName, s.password, s.sender, "555", "Merhaba", "",
                                         true, "", 1, "");
           })
        << ProviderSim::kFastApi << QByteArray("text/xml; charset=utf-8")
        << QByteArray("\"http://tempuri.org/SendSms\"")
        << envelope(false,
                    QStringLiteral(
                        "<SendSms xmlns=\"http://tempuri.org/\"><userName>otel</userName>"
                        "<password>%1</password><sender></sender><phone>555</phone>"
                        "<messageContent>Merhaba</messageContent><msgSpecialId></msgSpecialId>"
                        "<isOtn>true</isOtn><headerCode></headerCode><responseType>1</responseType>"
                        "<optionalParameters></optionalParameters></SendSms>")
                        .arg(pw));

    QTest::newRow("FastApi GetStatus")
        << Call([] {
               const AppSettings s = account();
               GetFastApiSoap()->GetStatus(s.userName, s.password, "123", 1, "");
           })
        << ProviderSim::kFastApi << QByteArray("text/xml; charset=utf-8")
        << QByteArray("\"http://tempuri.org/GetStatus\"")
        << envelope(false, QStringLiteral(
                               "<GetStatus xmlns=\"http://tempuri.org/\"><userName>otel</userName>"
                               "<password>%1</password><id>123</id><responseType>1</responseType>"
                               "<optionalParameters></optionalParameters></GetStatus>")
                               .arg(pw));

    // The credentials go inside a Session element, with AccountNumber first.
    QTest::newRow("Dataport Register")
        << Call([] { OpenDataportSession(account()); }) << ProviderSim::kDataportMessage
        << QByteArray("text/xml; charset=utf-8")
        << QByteArray("\"http://ws.dataport.example/Register\"")
        << envelope(false,
                    QStringLiteral("<Register xmlns=\"http://ws.dataport.example/\"><Session>"
                                   "<AccountNumber>4711</AccountNumber><UserName>otel</UserName>"
                                   "<Password>%1</Password></Session></Register>")
                        .arg(pw));

    // SESSION-1 is the same session id that the SendSMS in dataportSendIsTwoRequestsInOrder
    // carries.
    QTest::newRow("Dataport GetMessageStatus")
        << Call([] { QueryDataportStatus(account(), "DP-9"); }) << ProviderSim::kDataportReport
        << QByteArray("text/xml; charset=utf-8")
        << QByteArray("\"http://ws.dataport.example/GetMessageStatus\"")
        << envelope(false, QStringLiteral(
                               "<GetMessageStatus xmlns=\"http://ws.dataport.example/\">"
                               "<MessageStatusRequest><SessionID>SESSION-1</SessionID><MessageIDs>"
                               "<MessageID>DP-9</MessageID></MessageIDs></MessageStatusRequest>"
                               "</GetMessageStatus>"));

    QTest::newRow("TTMesaj sendSingleSMS")
        << Call([] {
               const AppSettings s = account();
               GetService1Soap()->sendSingleSMS(s.userName, s.password, "555", "İyi günler",
                                                s.sender, "0", "0");
           })
        << ProviderSim::kTTMesaj << QByteArray("text/xml; charset=utf-8")
        << QByteArray("\"http://tempuri.org/sendSingleSMS\"")
        << envelope(false,
                    QStringLiteral(
                        "<sendSingleSMS xmlns=\"http://tempuri.org/\"><username>otel</username>"
                        "<password>%1</password><numbers>555</numbers><message>İyi günler</message>"
                        "<origin></origin><sd>0</sd><ed>0</ed></sendSingleSMS>")
                        .arg(pw));

    QTest::newRow("TTMesaj getSmsDetailFromID")
        << Call([] { QueryTTMesajStatus(account(), "77"); }) << ProviderSim::kTTMesaj
        << QByteArray("text/xml; charset=utf-8")
        << QByteArray("\"http://tempuri.org/getSmsDetailFromID\"")
        << envelope(
               false,
               QStringLiteral(
                   "<getSmsDetailFromID xmlns=\"http://tempuri.org/\"><username>otel</username>"
                   "<password>%1</password><msgid>77</msgid></getSmsDetailFromID>")
                   .arg(pw));
}

void TestSoapRequests::exactRequest() {
    QFETCH(Call, call);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, soapAction);
    QFETCH(QByteArray, body);
    SimFixture f;
    // The call's own result is ignored; only what went on the wire counts.
    call();
    const auto requests = f.sim.requests(path);
    QVERIFY(!requests.empty());
    // The last request on the path, so an earlier one there does not matter.
    const SimRequest& r = requests.back();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.version, QByteArray("HTTP/1.1"));
    QCOMPARE(r.header("Content-Type"), contentType);
    // "-" stands for no header, which is compared with an empty array.
    QCOMPARE(r.header("SOAPAction"), soapAction == "-" ? QByteArray() : soapAction);
    // Compared as text, so a mismatch shows readable XML.
    QCOMPARE(QString::fromUtf8(r.body), QString::fromUtf8(body));
}

void TestSoapRequests::dataportSendIsTwoRequestsInOrder() {
    SimFixture f;
    // DP-2 comes from the SendSMS answer, the second of the two.
    QCOMPARE(SendDataport(account(), QStringLiteral("Selam"), QStringLiteral("555")),
             QStringLiteral("DP-2"));
    const auto requests = f.sim.requests();
    // Only two requests: Register, then SendSMS carrying the session from Register.
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].operation, QStringLiteral("Register"));
    // Empty settings still give their elements (Orginator, ShortNumber, SendDate, DeleteDate);
    // Isunicode is No for this plain text.
    QCOMPARE(
        QString::fromUtf8(requests[1].body),
        QString::fromUtf8(envelope(
            false,
            QStringLiteral("<SendSMS xmlns=\"http://ws.dataport.example/\"><SendSMSRequest>"
                           "<SessionID>SESSION-1</SessionID><Operator>Vodafone</Operator>"
                           "<GroupID>0</GroupID><Orginator></Orginator><ShortNumber></ShortNumber>"
                           "<Isunicode>No</Isunicode><SendDate></SendDate><DeleteDate></DeleteDate>"
                           "<MessageList><GSMList><GSM><Value>555</Value></GSM></GSMList>"
                           "<ContentList><Content><Value>Selam</Value></Content></ContentList>"
                           "</MessageList></SendSMSRequest></SendSMS>"))));
}

void TestSoapRequests::servisAdresleriReplacesEndpointAndNamespace() {
    // A bare simulator rather than SimFixture: here the addresses come only from the INI file.
    ProviderSim sim;
    QTemporaryDir dir;
    const QString ini = dir.filePath("Telvora.Ini");
    // The simulator's section supplies the endpoints, and the extra line overrides the TTMesaj
    // namespace.
    const QByteArray section =
        (sim.servisAdresleriSection() + "TTMesaj Namespace=urn:tt\n").toUtf8();
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(section);
    f.close();
    // Reads the file and registers its addresses as overrides in the gateway registry.
    loadServiceAddresses(ini);
    QueryTTMesajStatus(account(), "1");
    const auto requests = sim.requests(ProviderSim::kTTMesaj);
    QCOMPARE(requests.size(), size_t(1));
    // The action pattern is the namespace followed directly by the operation.
    QCOMPARE(requests[0].header("SOAPAction"), QByteArray("\"urn:ttgetSmsDetailFromID\""));
    // The operation element in the body uses the overridden namespace.
    QVERIFY(requests[0].body.contains("<getSmsDetailFromID xmlns=\"urn:tt\">"));
    QCOMPARE(readBytes(ini), section);  // read only: nothing written
    // Clears the overrides, so later tests use the default addresses.
    gatewayRegistry().clearAddressOverrides();
}

void TestSoapRequests::fastSmsSendAddressFollowsSettings_data() {
    QTest::addColumn<QString>("useWsdl");
    QTest::addColumn<QString>("expected");
    // Only the exact text 1 turns WSDL on, and that address keeps its query; true and 01 fall back
    // to the URL address.
    QTest::newRow("exactly 1: WSDL address, query kept") << "1"
                                                         << "http://w.example/x.asmx?WSDL";
    QTest::newRow("true: URL address") << "true"
                                       << "http://u.example/x.asmx";
    QTest::newRow("01: URL address") << "01"
                                     << "http://u.example/x.asmx";
}

void TestSoapRequests::fastSmsSendAddressFollowsSettings() {
    QFETCH(QString, useWsdl);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Telvora.Ini");
    writeBytes(ini, QStringLiteral("[SMS]\nSMS Firma 2 WSDL Kullan=%1\nSMS Firma 2 WSDL "
                                   "Adres=http://w.example/x.asmx?WSDL\n"
                                   "SMS Firma 2 URL Adres=http://u.example/x.asmx\n")
                        .arg(useWsdl)
                        .toUtf8());
    QCOMPARE(FastSmsSendAddress(ini), expected);
}

void TestSoapRequests::wsdlModeIsRefused() {
    // Asking for WSDL mode throws instead of returning a client.
    QVERIFY_THROWS_EXCEPTION(OperatorError, GetService1Soap(true));
}

namespace {
// A value of the declared kind, for calling operations nothing else calls.
SoapValue sampleValue(const FieldDef& f) {
    switch (f.kind) {
        case Kind::Integer:
            return qint32(1);
        case Kind::Boolean:
            return true;
        case Kind::DateTime:
            return QDateTime::currentDateTime();
        case Kind::Bytes:
            return QByteArray("ab");
        case Kind::Enumeration:
            // The first literal of the declared enumeration, so the value is one the type defines.
            return SoapEnum{SoapRegistry::instance().enumeration(f.typeName).literals.first()};
        case Kind::Record:
            // An empty record of the declared type; an array gets an empty list below.
            return SoapRecord::create(f.typeName);
        case Kind::Array:
            return SoapList{};
        default:
            return QStringLiteral("x");
    }
}
}  // namespace

void TestSoapRequests::everyDeclaredOperationIsCallable() {
    SimFixture f;
    int calls = 0;
    for (const char* name : {"smsserviceSoap", "TurkcellFastSms101125CSoap", "FastApiSoap",
                             "MessageServicesSoap", "ReportServicesSoap", "Service1Soap"}) {
        // No transport is passed, yet the requests still reach the simulator, as the check below
        // shows.
        auto client = makeClient<SoapClient>(QString::fromLatin1(name), false, {}, nullptr);
        for (const Operation& op : client->info().operations) {
            SoapList args;
            // One sample per parameter, in declared order.
            for (const FieldDef& p : op.params) args.push_back(sampleValue(p));
            try {
                client->invoke(op.name, args);
            } catch (const SoapTransportError&) {
                // The simulator's generic answer need not suit every result kind.
            }
            // Read right after each call, so the last request belongs to this operation.
            const SimRequest last = f.sim.requests().back();
            // With literal parameters the operation goes out under its name; otherwise it goes out
            // under wireName.
            QCOMPARE(last.operation, client->info().literalParameters ? op.name : op.wireName());
            ++calls;
        }
    }
    // 55 calls in all: every declared operation of the six clients, each called once.
    QCOMPARE(calls, 5 + 6 + 6 + 12 + 2 + 24);
}

QTEST_GUILESS_MAIN(TestSoapRequests)
#include "tst_soaprequests.moc"
