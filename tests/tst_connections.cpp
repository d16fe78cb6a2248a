/*
 * Tests HttpClient connection reuse by recording, in a ProviderSim, the remote port of each
 * request: one distinct port means one kept connection. Most tests post through postPort and then
 * count ports or read the requests the simulator recorded. HttpClient::setDefaultCaFile is
 * process-wide, and each test that sets it clears it again. A client keeps the CA path it saw when
 * it was made: the client made at 178 still fails at 181 after the path was cleared.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "EngineFixture.h"
#include "engine/DeliveryPoll.h"
#include "net/CurlShare.h"
#include "net/HttpClient.h"

// How provider calls use connections: one kept for a whole cycle and poll,
// dropped after a failure, reopened when the provider closed it, never shared
// across trust stores, and cookies that stay with their client.
class TestConnections : public QObject {
    Q_OBJECT

private slots:
    void cycleAndPollShareOneConnection_data();
    void cycleAndPollShareOneConnection();
    void failedExchangeDropsItsConnection_data();
    void failedExchangeDropsItsConnection();
    void connectionClosedByProviderIsReopened();
    void clientsKeepTheirOwnCookies();
    void untrustedAfterATrustedConnection();
    void trustStoreLoadedAtTheFirstTlsConnection();
    void simulatorRefusesATakenPort();
};

using Settings = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(SimAnswer)

namespace {
// Duplicate ports collapse in the set, so its size counts connections: ten requests over one
// connection give 1.
std::set<int> remotePorts(const std::vector<SimRequest>& requests) {
    std::set<int> ports;
    for (const SimRequest& r : requests) ports.insert(r.remotePort);
    return ports;
}

// Reads the newest recorded request, so after a throwing post the caller must read sim.requests()
// itself, as at 94.
int postPort(HttpClient& client, const ProviderSim& sim) {
    client.post(sim.baseUrl() + QString::fromLatin1(ProviderSim::kBulkPost), "x=1", {});
    return sim.requests().back().remotePort;
}
}  // namespace

void TestConnections::cycleAndPollShareOneConnection_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<Settings>("sms");
    QTest::addColumn<int>("requestsPerRow");  // send and poll together
    QTest::addColumn<bool>("https");
    QTest::newRow("TTMesaj") << "TTMesaj" << Settings{} << 2 << false;
    QTest::newRow("TTMesaj over HTTPS") << "TTMesaj" << Settings{} << 2 << true;
    QTest::newRow("FastSMS") << "2" << Settings{} << 2 << false;
    QTest::newRow("FastApi") << "2" << Settings{{"FastSMS Yeni Versiyon Aktif", "1"}} << 2 << false;
    // Two services, so each message costs four requests rather than two.
    QTest::newRow("Dataport, two services") << "DataPort" << Settings{} << 4 << false;
}

void TestConnections::cycleAndPollShareOneConnection() {
    QFETCH(QString, selector);
    QFETCH(Settings, sms);
    QFETCH(int, requestsPerRow);
    QFETCH(bool, https);
    EngineFixture f(selector, sms, https ? ProviderSim::Mode::Https : ProviderSim::Mode::Http);
    // Set before start so every client of the cycle and poll sees the simulator's CA; HTTP rows
    // clear it.
    HttpClient::setDefaultCaFile(https ? f.sim.sim.caFile() : QString());
    f.start();
    f.addPending(5);
    // Drops what start and addPending sent, so only the cycle and poll are counted.
    f.sim.sim.clearRequests();
    QCOMPARE(f.cycle(), 5);
    PollDeliveryStatus(*f.fdm);
    QVERIFY2(f.panel.messages.isEmpty(), qPrintable(f.panel.messages.join(u'\n')));
    HttpClient::setDefaultCaFile({});
    const std::vector<SimRequest> requests = f.sim.sim.requests();
    // Five messages times requestsPerRow: for example, 10 requests in the two-request rows, all on
    // one port.
    QCOMPARE(int(requests.size()), 5 * requestsPerRow);
    QCOMPARE(remotePorts(requests).size(), size_t(1));
}

void TestConnections::failedExchangeDropsItsConnection_data() {
    QTest::addColumn<SimAnswer>("failure");
    QTest::newRow("answer over the size limit")
        << SimAnswer::raw(QByteArray(kMaxAnswerBytes + 1, 'x'), "text/plain");
    // Its 2500 ms delay exceeds the 1000 ms receive timeout set at 89.
    QTest::newRow("read time-out") << SimAnswer::delayed(2500);
}

void TestConnections::failedExchangeDropsItsConnection() {
    QFETCH(SimAnswer, failure);
    ProviderSim sim;
    HttpClient client;
    client.setReceiveTimeout(1000);
    const int first = postPort(client, sim);
    // A kept connection is proven before the failing exchange.
    QCOMPARE(postPort(client, sim), first);
    sim.script(ProviderSim::kBulkPost, {failure});
    // The failure happens on the kept connection (94), and the next post must open a new one (95).
    QVERIFY_THROWS_EXCEPTION(HttpError, postPort(client, sim));
    QCOMPARE(sim.requests().back().remotePort, first);
    QVERIFY(postPort(client, sim) != first);
    HttpClient other;
    // A fresh client is not handed the dropped connection either.
    QVERIFY(postPort(other, sim) != first);
}

void TestConnections::connectionClosedByProviderIsReopened() {
    ProviderSim sim;
    // The simulator closes after two requests, so five posts need three connections: 1–2, 3–4 and
    // 5. Clients made anew each pass still share them.
    sim.setKeepAliveLimit(2);
    for (int i = 0; i < 5; ++i) {
        HttpClient client;
        postPort(client, sim);
    }
    QCOMPARE(remotePorts(sim.requests()).size(), size_t(3));
}

void TestConnections::clientsKeepTheirOwnCookies() {
    ProviderSim sim;
    SimAnswer withCookie = SimAnswer::providerDefault();
    withCookie.headers = {{"Set-Cookie", "oturum=A1; Path=/"}};
    sim.script(ProviderSim::kBulkPost, {withCookie});
    {
        HttpClient first, second;
        postPort(first, sim);
        postPort(second, sim);
        // The second client was not sent the cookie, so it must send none.
        QCOMPARE(sim.requests().back().header("Cookie"), QByteArray());
        postPort(first, sim);
        // Only name=value is returned; the Path attribute is not sent back.
        QCOMPARE(sim.requests().back().header("Cookie"), QByteArray("oturum=A1"));
    }
    HttpClient later;  // made after the others ended
    postPort(later, sim);
    QCOMPARE(sim.requests().back().header("Cookie"), QByteArray());
    // All three clients used one connection, so a shared connection does not carry cookies.
    QCOMPARE(remotePorts(sim.requests()).size(), size_t(1));
}

// A connection verified against one trust store never serves a client of
// another, nor does its TLS session.
void TestConnections::untrustedAfterATrustedConnection() {
    ProviderSim sim(ProviderSim::Mode::Https);
    HttpClient::setDefaultCaFile(sim.caFile());
    HttpClient trusting;
    postPort(trusting, sim);
    HttpClient::setDefaultCaFile({});
    HttpClient strict;
    try {
        // Must fail on the certificate even though a verified connection to the same simulator is
        // open.
        postPort(strict, sim);
        QFAIL("untrusted certificate accepted over a kept connection");
    } catch (const HttpError& e) {
        QVERIFY2(e.message().contains(u"certificate", Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }
    postPort(trusting, sim);
    // Only the trusting client's two posts arrived; the strict client never got past TLS.
    QCOMPARE(sim.requests().size(), size_t(2));
}

void TestConnections::simulatorRefusesATakenPort() {
    ProviderSim first;
    try {
        // The error must name the taken port (155), and the first simulator must still serve
        // (158).
        ProviderSim second(ProviderSim::Mode::Http, first.port());
        QFAIL("a second simulator listens on a taken port");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QString::number(first.port())), e.what());
    }
    HttpClient client;
    postPort(client, first);
    QCOMPARE(first.requests().size(), size_t(1));
}

// A start and plain HTTP exchanges never parse the trust store; the first TLS
// connection does, once; a file that does not load fails that connection.
void TestConnections::trustStoreLoadedAtTheFirstTlsConnection() {
    ProviderSim plain;
    ProviderSim tls(ProviderSim::Mode::Https);
    QTemporaryDir dir;
    const QString caFile = dir.filePath(QStringLiteral("trusted.pem"));
    // A fresh copy in a temporary folder, so trustStoreLoaded reports on this path alone.
    QVERIFY(QFile::copy(tls.caFile(), caFile));
    HttpClient::setDefaultCaFile(caFile);
    HttpClient client;
    postPort(client, plain);
    // Plain HTTP must not parse the trust store.
    QVERIFY(!trustStoreLoaded(caFile));
    postPort(client, tls);
    QVERIFY(trustStoreLoaded(caFile));
    const QString missing = dir.filePath(QStringLiteral("missing.pem"));
    HttpClient::setDefaultCaFile(missing);
    HttpClient broken;
    HttpClient::setDefaultCaFile({});
    // A CA file that does not load does not stop plain HTTP.
    postPort(broken, plain);
    QVERIFY_THROWS_EXCEPTION(HttpError, postPort(broken, tls));
    // A failed load does not count as loaded.
    QVERIFY(!trustStoreLoaded(missing));
}

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
