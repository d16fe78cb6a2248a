/*
 * Tests the HTTP side of sending SMS messages. Template filling and form encoding are tested as
 * plain functions. XML and form posts go to a local ProviderSim, and each test reads back what the
 * simulator received through requests(). The tests cover headers, cookies, refused redirects,
 * error messages and their unreachability class, and TLS trust. They also cover how answer bodies
 * are decoded by charset, and check that pooled handles given back do not make the heap grow.
 */
#include <malloc.h>

#include <QTemporaryDir>
#include <QTest>

#include "SimFixture.h"
#include "TestSupport.h"
#include "core/Cp1254.h"
#include "gateways/HttpPost.h"
#include "net/CurlShare.h"
#include "net/TextDecoding.h"

class TestHttpPost : public QObject {
    Q_OBJECT

private slots:
    void fillTemplate_data();
    void fillTemplate();
    void formEncoding();
    void xmlPostRequestAndAnswer();
    void formPostKeepsCookies();
    void redirectFailsBothPosts();
    void unreachableAddressMessage();
    void unreachableClass_data();
    void unreachableClass();
    void httpsWithTrustedAndUntrustedCertificate();
    void answerDecoding_data();
    void answerDecoding();
    void handlesGivenBackKeepNoMemory();

private:
    // Writes an ini file whose only setting is the post address. FormPoster reads the address from
    // this file, not from an argument.
    QString iniWithPostUrl(QTemporaryDir& dir, const QString& url) {
        const QString ini = dir.filePath("Telvora.Ini");
        writeBytes(ini, ("[SMS]\nSMS Post URL=" + url + "\n").toUtf8());
        return ini;
    }
};

namespace {
// fillTemplate fills the bracketed placeholders [UNAME], [PWD], [ORG], [MSG] and [TEL].
const QString kDefault = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"[UNAME]\" pwd=\"[PWD]\" org=\"[ORG]\" "
    ">"
    "<mesaj><metin>[MSG]</metin><nums>[TEL]</nums></mesaj></smspack>");

// The rows expect the password in [PWD] and the sender in [ORG]. The sender has Turkish letters so
// that folding can be told apart per placeholder.
AppSettings account(const QString& user = "otel", const QString& pw = "gizli") {
    AppSettings s;
    s.userName = user;
    s.password = pw;
    s.sender = QStringLiteral("ÇAĞRI");
    return s;
}
// Under a sanitizer its allocator holds the heap: glibc's figures stay empty.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// Uses the sanitizer's own counter when its weak symbol resolves to non-null. Otherwise it uses
// glibc's mallinfo2 count of allocated bytes in use.
size_t heapInUse() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    return mallinfo2().uordblks;
}
}  // namespace

void TestHttpPost::fillTemplate_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fold");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default template")
        << kDefault << "otel"
        << "Merhaba" << false
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smspack ka=\"otel\" pwd=\"gizli\" "
           "org=\"ÇAĞRI\" >"
           "<mesaj><metin>Merhaba</metin><nums>555</nums></mesaj></smspack>";
    // All five XML specials (& < > " ') are escaped in both the message and the user name. The
    // literal | from the template is left as it is.
    QTest::newRow("escaping") << "[MSG]|[UNAME]"
                              << "a\"b'c"
                              << "x & y <z>" << false << "x &amp; y &lt;z&gt;|a&quot;b&apos;c";
    // Folding touches only [MSG]. For example, "ÇIKIŞ ağaç İı" becomes "CIKIS agac Ii", while the
    // [ORG] value keeps "ÇAĞRI".
    QTest::newRow("folding only the message") << "[ORG] [MSG]"
                                              << "otel"
                                              << "ÇIKIŞ ağaç İı" << true << "ÇAĞRI CIKIS agac Ii";
    QTest::newRow("no folding when off") << "[MSG]"
                                         << "otel"
                                         << "ağaç" << false << "ağaç";
    QTest::newRow("phone twice") << "[TEL],[TEL]"
                                 << "otel"
                                 << "" << false << "555,555";
    // Placeholders are replaced one after another. A user name that reads "[PWD]" is inserted
    // first and then replaced by the password "gizli".
    QTest::newRow("values run through later placeholders") << "[UNAME]"
                                                           << "[PWD]"
                                                           << "" << false << "gizli";
    // Placeholders match only in upper case.
    QTest::newRow("lower-case placeholder stays") << "[msg]"
                                                  << "otel"
                                                  << "x" << false << "[msg]";
}

void TestHttpPost::fillTemplate() {
    QFETCH(QString, templ);
    QFETCH(QString, user);
    QFETCH(QString, text);
    QFETCH(bool, fold);
    QFETCH(QString, expected);
    QCOMPARE(::fillTemplate(templ, account(user), "555", text, fold), expected);
}

void TestHttpPost::formEncoding() {
    // Spaces become +. The & and = inside a value become %26 and %3D, so they cannot split fields.
    // UTF-8 bytes are percent-encoded, and *-._ are kept while ~ becomes %7E.
    const QStringList fields = {"apiNo=1",         "user=ali veli", "pass=p&q=r",
                                "mesaj=çay *-._~", "numaralar=555", "baslik=ORG"};
    QCOMPARE(encodeFormFields(fields), QByteArray("apiNo=1&user=ali+veli&pass=p%26q%3Dr&mesaj=%C3%"
                                                  "A7ay+*-._%7E&numaralar=555&baslik=ORG"));
}

void TestHttpPost::xmlPostRequestAndAnswer() {
    ProviderSim sim;
    const QString url = sim.baseUrl() + "/smsgw-ws/sndblkex";
    const QString doc = ::fillTemplate(kDefault, account(), "555", "a & ğ", false);
    // When it is not scripted otherwise, the simulator answers a bulk post with "ID:1".
    QCOMPARE(PostXmlDocument(url, doc), QStringLiteral("ID:1"));
    const SimRequest r = sim.requests().front();
    // Posts go as HTTP/1.0 with these fixed headers, and the body is the filled document byte for
    // byte in UTF-8.
    QCOMPARE(r.version, QByteArray("HTTP/1.0"));
    QCOMPARE(r.header("Content-Type"), QByteArray("text/xml; charset=UTF-8"));
    QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(r.header("Accept"),
             QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QCOMPARE(r.body, doc.toUtf8());
}

void TestHttpPost::formPostKeepsCookies() {
    ProviderSim sim;
    SimAnswer login = SimAnswer::raw("tamam", "text/plain");
    login.headers = {{"Set-Cookie", "oturum=abc; Path=/"}};
    // Only the first answer is scripted, and it sets a cookie. The second post gets the default
    // "ID:1" and must send the cookie back, so one FormPoster keeps cookies across calls.
    sim.script(ProviderSim::kBulkPost, {login});
    QTemporaryDir dir;
    const QString ini = iniWithPostUrl(dir, sim.baseUrl() + "/smsgw-ws/sndblkex");
    FormPoster poster;
    QCOMPARE(poster.PostFormFields(ini, {"apiNo=1"}), QStringLiteral("tamam"));
    QCOMPARE(poster.PostFormFields(ini, {"apiNo=1"}), QStringLiteral("ID:1"));
    const auto requests = sim.requests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].version, QByteArray("HTTP/1.0"));
    QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(requests[1].header("Cookie"), QByteArray("oturum=abc"));
}

void TestHttpPost::redirectFailsBothPosts() {
    ProviderSim sim;
    // The redirect points at a closed port. The final count of two requests shows that neither
    // post followed it.
    sim.always(ProviderSim::kBulkPost, SimAnswer::redirect("http://127.0.0.1:1/"));
    const QString url = sim.baseUrl() + "/smsgw-ws/sndblkex";
    try {
        PostXmlDocument(url, "<x/>");
        QFAIL("redirect followed");
    } catch (const OperatorError& e) {
        // The XML post reports only the status line. The form post prefixes it with the address in
        // angle brackets and "Sayfa Açılamadı.".
        QCOMPARE(e.message(), QStringLiteral("HTTP/1.1 302 Found"));
    }
    QTemporaryDir dir;
    FormPoster poster;
    try {
        poster.PostFormFields(iniWithPostUrl(dir, url), {"a=b"});
        QFAIL("redirect followed");
    } catch (const OperatorError& e) {
        QCOMPARE(e.message(), "<" + url + "> Sayfa Açılamadı.HTTP/1.1 302 Found");
    }
    QCOMPARE(sim.requests().size(), size_t(2));
}

void TestHttpPost::unreachableAddressMessage() {
    QTemporaryDir dir;
    const QString url = QStringLiteral("http://127.0.0.1:1/smsgw-ws/sndblkex");
    FormPoster poster;
    try {
        poster.PostFormFields(iniWithPostUrl(dir, url), {"a=b"});
        QFAIL("reached a closed port");
    } catch (const OperatorError& e) {
        QVERIFY2(e.message().startsWith("<" + url + "> Sayfa Açılamadı.Couldn't connect to server"),
                 qPrintable(e.message()));
    }
}

void TestHttpPost::unreachableClass_data() {
    QTest::addColumn<QString>("address");  // "https-sim": the simulator's untrusted TLS
    QTest::addColumn<int>("expected");
    QTest::newRow("closed port") << "http://127.0.0.1:1/" << int(Unreachable::NoConnection);
    QTest::newRow("unknown name") << "http://nosuch.invalid/" << int(Unreachable::NameNotResolved);
    QTest::newRow("untrusted certificate") << "https-sim" << int(Unreachable::TlsRefused);
}

// The class survives the wrapping of the form post, so the engine can say why.
void TestHttpPost::unreachableClass() {
    QFETCH(QString, address);
    QFETCH(int, expected);
    ProviderSim sim(ProviderSim::Mode::Https);
    // The simulator runs in HTTPS mode for every row but is only addressed in the certificate row.
    const QString url = address == u"https-sim" ? sim.baseUrl() + "/smsgw-ws/sndblkex" : address;
    QTemporaryDir dir;
    FormPoster poster;
    try {
        poster.PostFormFields(iniWithPostUrl(dir, url), {"a=b"});
        QFAIL("reached");
    } catch (const std::exception& e) {
        // The catch is on std::exception because the class must still be readable after the form
        // poster wraps the error. None of these failures may count as an unknown outcome.
        QCOMPARE(int(unreachableOf(e)), expected);
        QVERIFY(!isOutcomeUnknown(e));
    }
}

void TestHttpPost::httpsWithTrustedAndUntrustedCertificate() {
    ProviderSim sim(ProviderSim::Mode::Https);
    const QString url = sim.baseUrl() + "/smsgw-ws/sndblkex";
    try {
        PostXmlDocument(url, "<x/>");
        QFAIL("untrusted certificate accepted");
    } catch (const OperatorError& e) {
        QVERIFY2(e.message().contains(u"certificate", Qt::CaseInsensitive) ||
                     e.message().contains(u"SSL", Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }
    // Trusting the simulator's CA file makes the same post succeed. The default is then reset to
    // empty so later tests do not inherit it. The count of one request shows the rejected attempt
    // never delivered a request.
    HttpClient::setDefaultCaFile(sim.caFile());
    QCOMPARE(PostXmlDocument(url, "<x/>"), QStringLiteral("ID:1"));
    HttpClient::setDefaultCaFile({});
    QCOMPARE(sim.requests().size(), size_t(1));
}

void TestHttpPost::answerDecoding_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    const QString text = QStringLiteral("Gönderildi: ığüşöç");
    QTest::addColumn<QString>("expected");
    // Both charset names are given Windows-1254 bytes and must give the same text; the quotes
    // around the second name must be ignored. With no charset, valid UTF-8 is taken as UTF-8, and
    // the last row's non-UTF-8 bytes must still decode to the text.
    QTest::newRow("named windows-1254")
        << Cp1254::encode(text) << QByteArray("text/plain; charset=windows-1254") << text;
    QTest::newRow("named iso-8859-9, quoted")
        << Cp1254::encode(text) << QByteArray("text/plain; charset=\"ISO-8859-9\"") << text;
    QTest::newRow("named utf-8") << text.toUtf8() << QByteArray("text/html; charset=UTF-8") << text;
    QTest::newRow("none, valid UTF-8") << text.toUtf8() << QByteArray("text/plain") << text;
    QTest::newRow("none, not UTF-8") << Cp1254::encode(text) << QByteArray() << text;
}

void TestHttpPost::answerDecoding() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);
    QCOMPARE(decodeBody(body, contentType), expected);
}

// Every message takes a pooled libcurl handle and gives it back: a service
// running for months must not keep a few bytes each time (libcurl 7.88's
// reset kept the list its cookie engine was switched on with).
void TestHttpPost::handlesGivenBackKeepNoMemory() {
    const auto cycle = [](int times) {
        // Each round takes a handle with default arguments and gives it straight back.
        for (int i = 0; i < times; ++i) returnHandle(takeHandle({}), {}, false);
    };
    cycle(20);  // the pool and its shared state exist from here on
    // The bound is less than one byte per round. A 16-byte leak per round would show as 32000
    // bytes against a limit of 2000.
    constexpr int kRounds = 2000;
    const size_t before = heapInUse();
    cycle(kRounds);
    const size_t after = heapInUse();
    // The difference is signed because the heap may shrink between readings, and an unsigned
    // subtraction would wrap around.
    const qint64 grown = qint64(after) - qint64(before);
    // A leak of the smallest block would be 16 bytes or more a round.
    QVERIFY2(
        grown < kRounds,
        qPrintable(
            QStringLiteral("%1 bytes kept over %2 handles given back").arg(grown).arg(kRounds)));
}

QTEST_GUILESS_MAIN(TestHttpPost)
#include "tst_httppost.moc"
