/*
 * Drives the real SOAP gateway clients against ProviderSim and checks how each scripted answer
 * becomes a result or an error. Each test builds a SimFixture, scripts the answers the simulator
 * gives on a provider path, then calls through the client factories. run turns the result of one
 * of four operations into text, so one table can hold results ("="), exact errors ("!") and error
 * prefixes ("~"). Other tests cover receive time-outs, the process-wide stop request, when a lost
 * answer counts as an unknown outcome, HTTPS trust, Dataport answer parsing, XSD date-time text
 * and the Pelinta expiry. Tests that set a stop request or a default CA file reset it before they
 * end.
 */
#include <QTest>
#include <chrono>
#include <ctime>
#include <thread>

#include "SimFixture.h"
#include "core/StopRequest.h"
#include "gateways/Dataport.h"
#include "gateways/Pelinta.h"
#include "gateways/ProviderCalls.h"
#include "gateways/TTMesaj.h"
#include "gateways/soap/SoapErrors.h"
#include "gateways/soap/XsdDateTime.h"
#include "net/HttpClient.h"

using namespace soap;

// How answers become results or errors, through real clients and the simulator.
class TestSoapAnswers : public QObject {
    Q_OBJECT

private slots:
    void answer_data();
    void answer();
    void faultFields();
    void receiveTimeout();
    void stopRequestEndsAWaitingCall();
    void stopGivesAnAnswerOnItsWayAGrace();
    void requestOutThenConnectionLostIsNoPlainFailure_data();
    void requestOutThenConnectionLostIsNoPlainFailure();
    void httpsEndpoint();
    void dataportAnswers_data();
    void dataportAnswers();
    void failedRegisterStopsTheSend();
    void xsdDateTime_data();
    void xsdDateTime();
    void pelintaExpiry_data();
    void pelintaExpiry();
};

namespace {
// Selects the call run makes; pathOf maps it to the simulator path that answers it.
enum class Op { Text, Array, Record, RequiredRecord };

// SOAP 1.1 envelope namespace, the default for env; k12 is the SOAP 1.2 one, for answers built as
// 1.2.
const QString k11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString k12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Wraps body in a UTF-8 envelope that declares xsi, so rows can use xsi:nil; header, when given,
// is placed before Body.
QByteArray env(const QString& body, const QString& ns = k11, const QString& header = {}) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"%1\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">%2<s:Body>%3</s:Body></"
               "s:Envelope>")
        .arg(ns, header, body)
        .toUtf8();
}

// Response wrapper of getSmsDetailFromID in the tempuri namespace; inner is the result element, or
// whatever a row puts in its place.
QByteArray textAnswer(const QString& inner) {
    return env(QStringLiteral("<getSmsDetailFromIDResponse "
                              "xmlns=\"http://tempuri.org/\">%1</getSmsDetailFromIDResponse>")
                   .arg(inner));
}

// Text and Record both call Service1Soap, so both fall to the TTMesaj path.
QByteArray pathOf(Op op) {
    switch (op) {
        case Op::Array:
            return ProviderSim::kPelinta;
        case Op::RequiredRecord:
            return ProviderSim::kDataportReport;
        default:
            return ProviderSim::kTTMesaj;
    }
}

// Asks for a stop once the simulator holds the request on `path`: the call
// is then out, waiting for its answer.
std::thread stopOnceReceived(const ProviderSim& sim, const QByteArray& path) {
    // The thread holds sim by reference, so it must be joined before the fixture is destroyed;
    // each caller joins right after its call returns.
    return std::thread([&sim, path] {
        // Waits at most 20 s for the request; if it never arrives, the stop is still requested, so
        // the thread always ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sim.requests(path).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        requestProcessStop();
    });
}

// Runs the operation and describes its result as text.
QString run(Op op) {
    AppSettings s;
    switch (op) {
        case Op::Text:
            return GetService1Soap()->getSmsDetailFromID("u", "p", "1");
        case Op::Array:
            return GetsmsserviceSoap()
                ->SmsInsert_1_N("u", "p", QDateTime::currentDateTime(),
                                QDateTime::currentDateTime(), {"1"}, "m")
                .join(u'|');
        case Op::Record: {
            const SoapRecordPtr r = GetService1Soap()->invoke("getTTKontor", {"u", "p"}).record();
            // A null record is a valid result of this call and is reported as text, not as an
            // error.
            return r ? QStringLiteral("Amount=%1").arg(r->get("Amount").integer())
                     : QStringLiteral("(no record)");
        }
        case Op::RequiredRecord: {
            auto req = SoapRecord::create("MessageStatusRequest");
            const SoapRecordPtr r = GetReportServicesSoap()->GetMessageStatus(req);
            // Unlike Record, the empty-answer row shows that this call throws instead of giving
            // null.
            return r ? r->text("Error") : QStringLiteral("(no record)");
        }
    }
    return {};
}
}  // namespace

// Both types are data columns, which QTest needs registered.
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(SimAnswer)

void TestSoapAnswers::answer_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<SimAnswer>("answer");
    // "=value", "!exact error", "~error prefix"; %E stands for the endpoint.
    QTest::addColumn<QString>("expected");
    // A prefix row ("~"): the full message goes on to quote the received XML.
    const QString packet = QStringLiteral(
        "~SOAP Response Packet: element matching function return not found, received \"<");

    QTest::newRow("return name") << Op::Text
                                 << SimAnswer::raw(textAnswer(
                                        "<getSmsDetailFromIDResult>X</getSmsDetailFromIDResult>"))
                                 << "=X";
    // The result element is found by its name in any letter case.
    QTest::newRow("return name in capitals")
        << Op::Text
        << SimAnswer::raw(textAnswer("<GETSMSDETAILFROMIDRESULT>X</GETSMSDETAILFROMIDRESULT>"))
        << "=X";
    // With no element of the expected name, a lone child is taken as the result; two children
    // leave nothing to choose and give the packet error.
    QTest::newRow("one unexpected child")
        << Op::Text << SimAnswer::raw(textAnswer("<Foo>Y</Foo>")) << "=Y";
    QTest::newRow("two unexpected children")
        << Op::Text << SimAnswer::raw(textAnswer("<Foo>1</Foo><Bar>2</Bar>")) << packet;
    // An element named return is picked out among other children.
    QTest::newRow("default name Return among others")
        << Op::Text << SimAnswer::raw(textAnswer("<Foo>1</Foo><return>R</return>")) << "=R";
    // xsi:nil gives an empty text, not an error.
    QTest::newRow("nil element") << Op::Text
                                 << SimAnswer::raw(
                                        textAnswer("<getSmsDetailFromIDResult xsi:nil=\"true\"/>"))
                                 << "=";
    // An empty response element is an error for every kind except the plain record, which gives a
    // null record.
    QTest::newRow("empty response element, text") << Op::Text << SimAnswer::empty() << packet;
    QTest::newRow("empty response element, array") << Op::Array << SimAnswer::empty() << packet;
    QTest::newRow("empty response element, record")
        << Op::Record << SimAnswer::empty() << "=(no record)";
    QTest::newRow("empty response element, required record")
        << Op::RequiredRecord << SimAnswer::empty() << packet;
    QTest::newRow("array items")
        << Op::Array
        << SimAnswer::raw(env("<SmsInsert_1_NResponse "
                              "xmlns=\"urn:p\"><SmsInsert_1_NResult><string>a</string><string>b</"
                              "string></SmsInsert_1_NResult></SmsInsert_1_NResponse>"))
        << "=a|b";
    // A fault's reason text becomes the message, for 1.1 and 1.2 alike and under HTTP 500, 400 or
    // 200.
    QTest::newRow("fault 1.1") << Op::Text << SimAnswer::fault(false, "Kullanıcı adı hatalı")
                               << "!Kullanıcı adı hatalı";
    QTest::newRow("fault 1.2") << Op::Text << SimAnswer::fault(true, "Şifre hatalı")
                               << "!Şifre hatalı";
    QTest::newRow("fault 1.2 with HTTP 400")
        << Op::Text << SimAnswer::senderFault400("Numara hatalı") << "!Numara hatalı";
    QTest::newRow("fault 1.1 with HTTP 200") << Op::Text << [] {
        SimAnswer a = SimAnswer::fault(false, "Kredi yok");
        a.status = 200;
        return a;
    }() << "!Kredi yok";
    // %E stands for the endpoint URL, which answer fills in.
    QTest::newRow("HTTP 404") << Op::Text << SimAnswer::httpStatus(404)
                              << "!Not Found (404) - '%E'";
    // A bare text/html content type is refused before parsing; with a charset parameter the body
    // is read as XML and fails on its root element instead.
    QTest::newRow("text/html") << Op::Text << SimAnswer::httpStatus(200, "<html/>", "text/html")
                               << "!Received content of invalid Content-Type setting: text/html - "
                                  "SOAP expects \"text/xml\"";
    QTest::newRow("text/html with charset")
        << Op::Text
        << SimAnswer::httpStatus(200, "<html><body>x</body></html>", "text/html; charset=utf-8")
        << "!DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, :html "
           "found";
    // An empty prefix accepts any SOAP error, since the reader's wording for broken XML is not
    // pinned here.
    QTest::newRow("malformed XML")
        << Op::Text << SimAnswer::raw("<s:Envelope xmlns:s=\"x\"><s:Body>") << "~";
    QTest::newRow("no root element") << Op::Text << SimAnswer::raw("") << "!Invalid SOAP Response";
    // A body that is no XML at all is not well formed: the reader says why.
    QTest::newRow("body without markup")
        << Op::Text << SimAnswer::raw("OK 12345") << "!Start tag expected. (line 1, column 1)";
    // Without a reason text, the fault code becomes the message.
    QTest::newRow("fault 1.1 without faultstring")
        << Op::Text << SimAnswer::raw(env("<s:Fault><faultcode>s:Server</faultcode></s:Fault>"))
        << "!SOAP Fault: s:Server";
    QTest::newRow("fault 1.2 without reason")
        << Op::Text
        << SimAnswer::raw(
               env("<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code></s:Fault>", k12))
        << "!SOAP Fault: s:Receiver";
    QTest::newRow("not an envelope")
        << Op::Text << SimAnswer::raw("<foo xmlns=\"urn:x\"/>")
        << "!DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, "
           "urn:x:foo found";
    // Envelope structure: a Body must be present, at most one Header is allowed, and a Header must
    // come before the Body.
    QTest::newRow("envelope without children")
        << Op::Text
        << SimAnswer::raw(QStringLiteral("<s:Envelope xmlns:s=\"%1\"/>").arg(k11).toUtf8())
        << "!Invalid SOAP request";
    QTest::newRow("two headers") << Op::Text
                                 << SimAnswer::raw(env("<x/>", k11, "<s:Header/><s:Header/>"))
                                 << "!Invalid SOAP response";
    QTest::newRow("header after body")
        << Op::Text
        << SimAnswer::raw(
               QStringLiteral("<s:Envelope xmlns:s=\"%1\"><s:Body/><s:Header/></s:Envelope>")
                   .arg(k11)
                   .toUtf8())
        << "!Invalid SOAP response";
    // A header block marked mustUnderstand that the client does not handle ends the call.
    QTest::newRow("mustUnderstand")
        << Op::Text << SimAnswer::withMustUnderstand()
        << "!Soap header Oturum with attribute 'mustUnderstand' set to true was not handled";
    // A SOAP 1.2 answer is accepted for a 1.1 request.
    QTest::newRow("SOAP 1.2 answer to a 1.1 request")
        << Op::Text << SimAnswer::soap12ForAny() << "=ILETILDI";
    // A body that is not a fault is a result, even under HTTP 500.
    QTest::newRow("HTTP 500 with a plain answer") << Op::Text << [] {
        SimAnswer a =
            SimAnswer::raw(textAnswer("<getSmsDetailFromIDResult>Z</getSmsDetailFromIDResult>"));
        a.status = 500;
        return a;
    }() << "=Z";
    // Nesting deeper than 256 levels is refused unread.
    QTest::newRow("nested 10,000 deep")
        << Op::Text << SimAnswer::nested(10000)
        << "!Yanıt 256 düzeyden derin iç içe XML içeriyor; okunmadı";
    // 250 levels are within the limit; the result is the inner XML as text, with each element
    // carrying its namespace: 249 open tags, one empty element, 249 closing tags.
    QTest::newRow("nested 250 deep is read")
        << Op::Text
        << SimAnswer::raw(textAnswer("<getSmsDetailFromIDResult>" + QString("<a>").repeated(250) +
                                     QString("</a>").repeated(250) + "</getSmsDetailFromIDResult>"))
        << "=" + QString("<a xmlns=\"http://tempuri.org/\">").repeated(249) +
               "<a xmlns=\"http://tempuri.org/\"/>" + QString("</a>").repeated(249);
    // 5 << 20 is 5 MiB of text, over the 4 MB cap.
    QTest::newRow("answer over 4 MB")
        << Op::Text
        << SimAnswer::raw(textAnswer("<getSmsDetailFromIDResult>" + QString(5 << 20, u'x') +
                                     "</getSmsDetailFromIDResult>"))
        << "!Yanıt 4 MB sınırını aşıyor; okunmadı";
    // The 302 becomes an error; following it would lead to port 1.
    QTest::newRow("redirect is not followed")
        << Op::Text << SimAnswer::redirect("http://127.0.0.1:1/") << "!Found (302) - '%E'";
}

void TestSoapAnswers::answer() {
    QFETCH(Op, op);
    QFETCH(SimAnswer, answer);
    QFETCH(QString, expected);
    // Starts the simulator that the client factories address.
    SimFixture f;
    // One scripted answer for this row's path.
    f.sim.script(pathOf(op), {answer});
    expected.replace(QStringLiteral("%E"), f.url(pathOf(op)));
    try {
        const QString result = run(op);
        // A result where an error was expected fails, and the message shows the result.
        QVERIFY2(expected.startsWith(u'='),
                 qPrintable(QStringLiteral("got result %1").arg(result)));
        QCOMPARE(result, expected.mid(1));
    } catch (const OperatorError& e) {
        // Only these two error types count; any other OperatorError fails the row.
        const bool soapError =
            dynamic_cast<const SoapFault*>(&e) || dynamic_cast<const SoapTransportError*>(&e);
        QVERIFY2(soapError, qPrintable(e.message()));
        if (expected.startsWith(u'!'))
            QCOMPARE(e.message(), expected.mid(1));
        else
            QVERIFY2(expected.startsWith(u'~') && e.message().startsWith(expected.mid(1)),
                     qPrintable(e.message()));
    }
}

void TestSoapAnswers::faultFields() {
    SimFixture f;
    // A SOAP 1.2 fault with the Sender code.
    f.sim.script(ProviderSim::kTTMesaj, {SimAnswer::fault(true, "Yetkisiz", "Sender")});
    try {
        run(Op::Text);
        QFAIL("no fault");
    } catch (const SoapFault& fault) {
        QCOMPARE(fault.message(), QStringLiteral("Yetkisiz"));
        // The code comes back with the soap prefix, and the detail holds the reason too.
        QCOMPARE(fault.faultCode, QStringLiteral("soap:Sender"));
        QVERIFY(fault.faultDetail.contains(u"Yetkisiz"));
    }
}

void TestSoapAnswers::receiveTimeout() {
    SimFixture f;
    // The answer comes after 3 s, ten times the 300 ms receive time-out set below.
    f.sim.script(ProviderSim::kTTMesaj, {SimAnswer::delayed(3000)});
    SoapTransport transport;
    transport.receiveTimeoutMs = 300;
    auto client = GetService1Soap(false, {}, &transport);
    // The factory points the given transport at the simulator's TTMesaj path.
    QCOMPARE(transport.endpoint, f.url(ProviderSim::kTTMesaj));
    try {
        client->getSmsDetailFromID("u", "p", "1");
        QFAIL("no time-out");
    } catch (const SoapTransportError& e) {
        QVERIFY2(e.message().contains(u"Timeout", Qt::CaseInsensitive), qPrintable(e.message()));
    }
}

void TestSoapAnswers::stopRequestEndsAWaitingCall() {
    SimFixture f;
    // A delay far longer than the test should wait; only the stop can end the call.
    f.sim.script(ProviderSim::kTTMesaj, {SimAnswer::delayed(60000)});
    std::thread stopper = stopOnceReceived(f.sim, ProviderSim::kTTMesaj);
    try {
        run(Op::Text);
        QFAIL("the call was not ended");
    } catch (const SoapTransportError& e) {
        QCOMPARE(e.message(), QStringLiteral("Durdurma isteği: yanıt beklenirken çağrı kesildi"));
    }
    // Join before clearing, so the thread cannot set the stop again after the clear; clearing
    // keeps later calls in this process from being stopped.
    stopper.join();
    clearProcessStopRequest();
}

// A stop while the request is out gives the answer 3 s to come, so its row
// can still be marked.
void TestSoapAnswers::stopGivesAnAnswerOnItsWayAGrace() {
    SimFixture f;
    // 800 ms lies inside the 3 s grace, so the result still arrives despite the stop.
    f.sim.script(ProviderSim::kTTMesaj, {SimAnswer::delayed(800)});
    std::thread stopper = stopOnceReceived(f.sim, ProviderSim::kTTMesaj);
    QCOMPARE(run(Op::Text), QStringLiteral("ILETILDI"));
    stopper.join();
    clearProcessStopRequest();
}

void TestSoapAnswers::requestOutThenConnectionLostIsNoPlainFailure_data() {
    QTest::addColumn<SimAnswer>("answer");
    QTest::addColumn<bool>("unknown");  // the provider may have taken the request
    // The request is read before the connection drops, so the provider may have it.
    QTest::newRow("read, then reset") << SimAnswer::readAndReset() << true;
    // A body over the 4 MB cap is cut off only after the request was read.
    QTest::newRow("answer over 4 MB") << SimAnswer::raw(QByteArray(5 * 1024 * 1024, 'x')) << true;
    // Read and refused by something in front of the provider: it may have gone on.
    QTest::newRow("an HTTP error after the request") << SimAnswer::httpStatus(503) << true;
}

// On a kept-alive connection too: the request reaches the provider once, and
// a lost answer is an unknown outcome, never a plain failure to retry.
void TestSoapAnswers::requestOutThenConnectionLostIsNoPlainFailure() {
    QFETCH(SimAnswer, answer);
    QFETCH(bool, unknown);
    SimFixture f;
    SoapTransport transport;
    // One transport for both calls, so the second call may reuse the first call's connection.
    auto client = GetService1Soap(false, {}, &transport);
    // The first call gets the simulator's default answer and leaves the connection open.
    QCOMPARE(client->getSmsDetailFromID("u", "p", "1"), QStringLiteral("ILETILDI"));
    // Scripts only the second call's answer.
    f.sim.script(ProviderSim::kTTMesaj, {answer});
    try {
        client->getSmsDetailFromID("u", "p", "2");
        QFAIL("no error");
    } catch (const SoapTransportError& e) {
        QCOMPARE(e.outcomeUnknown(), unknown);
    }
    // Exactly two requests: the failed call was not sent again.
    QCOMPARE(f.sim.requests(ProviderSim::kTTMesaj).size(), size_t(2));
    // No connection: the request never left.
    try {
        // Here the connect fails, so the request never went out and the outcome is known.
        HttpClient().post(QStringLiteral("http://127.0.0.1:1/"), "x", {});
        QFAIL("no error");
    } catch (const HttpError& e) {
        QVERIFY(!e.outcomeUnknown());
    }
}

void TestSoapAnswers::httpsEndpoint() {
    SimFixture f(ProviderSim::Mode::Https);
    QVERIFY_THROWS_EXCEPTION(SoapTransportError, run(Op::Text));  // certificate not trusted
    // Trusts the simulator's CA for the calls that follow.
    HttpClient::setDefaultCaFile(f.sim.caFile());
    QCOMPARE(run(Op::Text), QStringLiteral("ILETILDI"));
    // Back to the default, so other tests start without the simulator's CA.
    HttpClient::setDefaultCaFile({});
}

void TestSoapAnswers::dataportAnswers_data() {
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("expected");
    // Wraps a GetMessageStatus result; sent wraps a SendSMS result.
    const auto status = [](const QString& s) {
        return QStringLiteral(
                   "<GetMessageStatusResponse "
                   "xmlns=\"http://ws.dataport.example/\"><GetMessageStatusResult>%1</"
                   "GetMessageStatusResult></GetMessageStatusResponse>")
            .arg(s);
    };
    const auto sent = [](const QString& s) {
        return QStringLiteral(
                   "<SendSMSResponse "
                   "xmlns=\"http://ws.dataport.example/\"><SendSMSResult>%1</SendSMSResult></"
                   "SendSMSResponse>")
            .arg(s);
    };
    // With Error 0, the first entry's Status is the answer; without an entry, it is empty.
    QTest::newRow("status: Error 0 with entry")
        << false
        << status(
               "<Error>0</Error><MessageStatusList><MessageStatus><Status>ILETILDI</Status></"
               "MessageStatus></MessageStatusList>")
        << "ILETILDI";
    QTest::newRow("status: Error 0 without entry")
        << false << status("<Error>0</Error><MessageStatusList/>") << "";
    // Any other Error text is returned as the answer; with no Error element the answer is empty,
    // even with entries.
    QTest::newRow("status: other Error")
        << false << status("<Error>Oturum geçersiz</Error>") << "Oturum geçersiz";
    QTest::newRow("status: no Error") << false
                                      << status(
                                             "<MessageStatusList><MessageStatus><Status>X</"
                                             "Status></MessageStatus></MessageStatusList>")
                                      << "";
    // The send returns the first MessageID; with no results it returns empty text.
    QTest::newRow("send: first of two results")
        << true
        << sent(
               "<Results><Result><MessageID>A</MessageID></Result><Result><MessageID>B</"
               "MessageID></Result></Results><Error>0</Error>")
        << "A";
    QTest::newRow("send: no results") << true << sent("<Results/><Error>5</Error>") << "";
}

void TestSoapAnswers::dataportAnswers() {
    QFETCH(bool, send);
    QFETCH(QString, inner);
    QFETCH(QString, expected);
    SimFixture f;
    // A send registers first, so Register gets the simulator's default answer and the scripted one
    // goes to SendSMS; a status query needs only one answer.
    f.sim.script(
        send ? ProviderSim::kDataportMessage : ProviderSim::kDataportReport,
        send ? std::vector<SimAnswer>{SimAnswer::providerDefault(), SimAnswer::raw(env(inner))}
             : std::vector<SimAnswer>{SimAnswer::raw(env(inner))});
    AppSettings s;
    QCOMPARE(send ? SendDataport(s, "t", "1") : QueryDataportStatus(s, "1"), expected);
}

void TestSoapAnswers::failedRegisterStopsTheSend() {
    SimFixture f;
    // Register answers with a fault.
    f.sim.script(ProviderSim::kDataportMessage, {SimAnswer::fault(false, "Hesap kapalı")});
    QVERIFY_THROWS_EXCEPTION(SoapFault, SendDataport(AppSettings(), "t", "1"));
    // The fault stops the send before SendSMS goes out.
    QCOMPARE(f.sim.requests().size(), size_t(1));
}

void TestSoapAnswers::xsdDateTime_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("expected");
    // POSIX TZ signs are inverted: "<+03>-3" is three hours east of UTC.
    QTest::newRow("UTC") << QByteArray("UTC0") << "2018-06-01T09:05:07.250Z";
    QTest::newRow("three hours east") << QByteArray("<+03>-3") << "2018-06-01T09:05:07.250+03:00";
    QTest::newRow("five hours west") << QByteArray("<-05>5") << "2018-06-01T09:05:07.250-05:00";
    QTest::newRow("half hour offset")
        << QByteArray("<+0530>-5:30") << "2018-06-01T09:05:07.250+05:30";
}

void TestSoapAnswers::xsdDateTime() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, expected);
    qputenv("TZ", tz);
    // Makes the new TZ take effect for local-time conversions in this process.
    tzset();
    // A local time, so the offset in the text comes from TZ: in the second row 09:05:07.250
    // becomes …+03:00.
    const QDateTime local(QDate(2018, 6, 1), QTime(9, 5, 7, 250));
    QCOMPARE(toXsdDateTime(local), expected);
    // Parsing the text gives back the same local time.
    QCOMPARE(fromXsdDateTime(expected), local);
    // A date without a time part parses too.
    QCOMPARE(fromXsdDateTime("2018-06-01").date(), QDate(2018, 6, 1));
}

void TestSoapAnswers::pelintaExpiry_data() {
    QTest::addColumn<QDateTime>("send");
    QTest::addColumn<QString>("sendText");
    QTest::addColumn<QString>("expiryText");
    // The expiry is four hours after the send, in the same zone.
    QTest::newRow("same day") << QDateTime(QDate(2026, 6, 1), QTime(9, 5, 7, 250))
                              << "2026-06-01T09:05:07.250-04:00"
                              << "2026-06-01T13:05:07.250-04:00";
    QTest::newRow("next day") << QDateTime(QDate(2026, 6, 1), QTime(22, 30))
                              << "2026-06-01T22:30:00.000-04:00"
                              << "2026-06-02T02:30:00.000-04:00";
    // Four hours of the instant, with the offset in force at the expiry: the
    // clock time built inside a gap would not exist.
    QTest::newRow("clocks go forward within the four hours")
        << QDateTime(QDate(2026, 3, 7), QTime(23, 30)) << "2026-03-07T23:30:00.000-05:00"
        << "2026-03-08T04:30:00.000-04:00";
    // 22:30 at −05:00 plus four hours is 03:30 at −04:00; adding four hours to the clock time
    // would give 02:30, which falls inside the gap.
    QTest::newRow("clock time of the expiry inside the gap")
        << QDateTime(QDate(2024, 3, 9), QTime(22, 30)) << "2024-03-09T22:30:00.000-05:00"
        << "2024-03-10T03:30:00.000-04:00";
    // 22:30 at −04:00 plus four hours is 01:30 at −05:00, because an hour repeats.
    QTest::newRow("clocks fall back within the four hours")
        << QDateTime(QDate(2024, 11, 2), QTime(22, 30)) << "2024-11-02T22:30:00.000-04:00"
        << "2024-11-03T01:30:00.000-05:00";
}

void TestSoapAnswers::pelintaExpiry() {
    // Eastern US rules: −05:00 in winter and −04:00 from the second Sunday of March to the first
    // Sunday of November.
    qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0");
    tzset();
    QFETCH(QDateTime, send);
    QFETCH(QString, sendText);
    QFETCH(QString, expiryText);
    QCOMPARE(toXsdDateTime(send), sendText);
    // The expiry is compared as text, so its offset is checked too.
    QCOMPARE(toXsdDateTime(::pelintaExpiry(send)), expiryText);
}

QTEST_GUILESS_MAIN(TestSoapAnswers)
#include "tst_soapanswers.moc"
