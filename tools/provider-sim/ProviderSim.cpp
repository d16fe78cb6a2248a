/*
 * Runs a local HTTP or HTTPS server that imitates the SOAP services for tests. Every POST, on any
 * path, goes through Impl::handle, which records the request, calls the registered callback and
 * then picks an answer. The answer is chosen in this order: a row rule whose marker the body
 * contains, the next queued script answer for the path, a sticky answer for the path, and
 * otherwise the provider default built from the SOAP request. The public methods and the server's
 * worker threads share the log, scripts and answer counts under one mutex. The constructor binds
 * the port and starts the server thread; the destructor wakes delayed handlers, stops the server
 * and closes pooled connections before joining that thread.
 */
#include "ProviderSim.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "SelfSignedCert.h"
#include "SoapAnswers.h"

const QByteArray ProviderSim::kPelinta = "/api_ws/smsservice.asmx";
const QByteArray ProviderSim::kFastSms = "/TurkcellFastSms101125C.asmx";
const QByteArray ProviderSim::kFastApi = "/FastApi.asmx";
const QByteArray ProviderSim::kDataportMessage = "/MessageServices.asmx";
const QByteArray ProviderSim::kDataportReport = "/ReportServices.asmx";
const QByteArray ProviderSim::kTTMesaj = "/service1.asmx";
const QByteArray ProviderSim::kBulkPost = "/smsgw-ws/sndblkex";

// Returns the first header whose name matches case-insensitively, so a repeated header yields only
// its first value; an absent header yields an empty array.
QByteArray SimRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

// Asks handle to build the answer with providerAnswer; only the flags, delayMs and extra headers
// of such an answer are used, while its status, body and content type are ignored.
SimAnswer SimAnswer::providerDefault() {
    SimAnswer a;
    a.useDefault = true;
    return a;
}

SimAnswer SimAnswer::delayed(int ms) {
    SimAnswer a = providerDefault();
    a.delayMs = ms;
    return a;
}

// Always HTTP 500, with a content type that matches the envelope version so a client can parse the
// fault.
SimAnswer SimAnswer::fault(bool soap12, const QString& faultString, const QString& code) {
    SimAnswer a;
    a.status = 500;
    a.contentType = soap12 ? "application/soap+xml; charset=utf-8" : "text/xml; charset=utf-8";
    a.body = soapFault(soap12, faultString, code);
    return a;
}

// Reuses fault's SOAP 1.2 body and only changes the status from 500 to 400.
SimAnswer SimAnswer::senderFault400(const QString& faultString) {
    SimAnswer a = fault(true, faultString, QStringLiteral("Sender"));
    a.status = 400;
    return a;
}

// handle drops the connection as soon as it sees reset, after any delay, so no other field of this
// answer is ever sent.
SimAnswer SimAnswer::readAndReset() {
    SimAnswer a;
    a.reset = true;
    return a;
}

SimAnswer SimAnswer::httpStatus(int status, const QByteArray& body, const QByteArray& contentType) {
    SimAnswer a;
    a.status = status;
    a.body = body;
    a.contentType = contentType;
    return a;
}

SimAnswer SimAnswer::raw(const QByteArray& body, const QByteArray& contentType) {
    SimAnswer a;
    a.body = body;
    a.contentType = contentType;
    return a;
}

SimAnswer SimAnswer::redirect(const QByteArray& location) {
    // handle turns the non-empty location into a Location header next to the 302 status.
    SimAnswer a = httpStatus(302, "<html><body>moved</body></html>");
    a.location = location;
    return a;
}

SimAnswer SimAnswer::empty() {
    SimAnswer a = providerDefault();
    a.emptyResponse = true;
    return a;
}

SimAnswer SimAnswer::soap12ForAny() {
    SimAnswer a = providerDefault();
    a.asSoap12 = true;
    return a;
}

SimAnswer SimAnswer::withMustUnderstand() {
    SimAnswer a = providerDefault();
    a.mustUnderstand = true;
    return a;
}

SimAnswer SimAnswer::nested(int depth) {
    QByteArray inner;
    // Each level adds "<a>" (3 bytes) and "</a>" (4 bytes), hence 7 per level; depth 3 gives
    // "<a><a><a></a></a></a>", 21 bytes, and depth 0 leaves the Body empty.
    inner.reserve(depth * 7);
    for (int i = 0; i < depth; ++i) inner += "<a>";
    for (int i = 0; i < depth; ++i) inner += "</a>";
    return raw("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
               inner + "</s:Body></s:Envelope>");
}

namespace {
// Ends the connection that comes from this client port without an answer.
void dropConnectionFrom(int remotePort) {
    // Finds the socket by asking every descriptor of the process for its peer address; names that
    // are not numbers and descriptors that are not connected IPv4 sockets fail the check and are
    // skipped.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = name.toInt(&number);
        sockaddr_in peer{};
        socklen_t size = sizeof(peer);
        if (!number || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != remotePort)
            continue;
        const linger hard{1, 0};  // a reset, not an orderly close
        // Zero linger makes the server's eventual close of this descriptor abort the connection;
        // shutdown ends both directions at once, so the client never receives an answer.
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        shutdown(fd, SHUT_RDWR);
    }
}
}  // namespace

// All simulator state. The fields from mutex down are shared between the caller's thread and the
// server's worker threads and are touched only under mutex, while serial and credit are atomics
// updated without it.
struct ProviderSim::Impl {
    Mode mode;
    QTemporaryDir certDir;
    SelfSignedCert cert;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    // Raised once per answer that providerAnswer builds, so the first such answer carries 1.
    std::atomic<int> serial{0};
    // Lowered by one for each send operation or non-SOAP body; nothing here stops it from going
    // below zero.
    std::atomic<int> credit{ProviderSim::kStartCredit};

    mutable std::mutex mutex;
    std::condition_variable stopping;
    // Set once, by the destructor; sleep waits on it together with the stopping condition.
    bool stopped = false;
    bool recording = true;
    std::vector<SimRequest> log;
    std::map<QByteArray, int> answers;  // by path, counted once written
    // Queues are consumed from the front; a queue that has run out stays in the map empty, so the
    // lookup falls through to sticky.
    std::map<QByteArray, std::deque<SimAnswer>> scripts;
    std::map<QByteArray, SimAnswer> sticky;
    // A vector, because markers are tried in the order they were added and the first one found in
    // the body wins.
    std::vector<std::pair<QByteArray, SimAnswer>> rows;
    std::function<void(const SimRequest&)> callback;

    // Row rules come first and ignore the path. For example, with forRow("555") and a script on
    // the same path, a body containing 555 gets the row answer and the script queue is not
    // consumed.
    std::optional<SimAnswer> nextAnswer(const QByteArray& path, const QByteArray& body) {
        std::lock_guard lock(mutex);
        for (const auto& [marker, answer] : rows)
            if (body.contains(marker)) return answer;
        if (auto it = scripts.find(path); it != scripts.end() && !it->second.empty()) {
            SimAnswer a = it->second.front();
            it->second.pop_front();
            return a;
        }
        if (auto it = sticky.find(path); it != sticky.end()) return it->second;
        return std::nullopt;
    }

    // Sleeps, but wakes when the simulator stops.
    void sleep(int ms) {
        // The predicate returns at once if the simulator has already stopped, and it guards
        // against spurious wakeups; waiting releases the mutex so other requests proceed
        // meanwhile.
        std::unique_lock lock(mutex);
        stopping.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped; });
    }

    // Non-SOAP bodies get a plain-text "ID:n" answer and still cost one credit. SOAP bodies get an
    // element named after the operation plus "Response", in the request's namespace. For example,
    // a first-ever request for SendSms returns "0|1", and credit goes from 1000 to 999.
    SimAnswer providerAnswer(const SimRequest& req, const SimAnswer& flags) {
        const SoapRequestInfo soap = inspectSoapRequest(req.body);
        SimAnswer a;
        // Pre-increment on the atomic gives each concurrent request its own number.
        const int n = ++serial;
        // Credit is lowered before the content is built, so a credit query reports the value that
        // includes every send answered so far.
        if (!soap.valid || isSendOperation(soap.operation)) --credit;
        if (!soap.valid) {
            a.contentType = "text/plain; charset=utf-8";
            a.body = "ID:" + QByteArray::number(n);
            return a;
        }
        const bool soap12 = soap.soap12 || flags.asSoap12;
        a.contentType = soap12 ? "application/soap+xml; charset=utf-8" : "text/xml; charset=utf-8";
        const QString header =
            flags.mustUnderstand
                ? QStringLiteral(
                      "<soap:Header><Oturum xmlns=\"urn:sim\" soap:mustUnderstand=\"1\">x</Oturum>"
                      "</soap:Header>")
                : QString();
        // A null string, unlike an empty one, makes soapEnvelope write a self-closing response
        // element.
        const QString content =
            flags.emptyResponse ? QString() : defaultResponseContent(soap.operation, n, credit);
        a.body = soapEnvelope(soap12, soap.operation + QStringLiteral("Response"), soap.ns, content,
                              header);
        return a;
    }

    void handle(const httplib::Request& in, httplib::Response& out) {
        SimRequest req;
        req.method = QByteArray::fromStdString(in.method);
        // target keeps the query, so the logged path matches what the client sent; the script
        // lookup below uses in.path, which has no query.
        req.path = QByteArray::fromStdString(in.target.empty() ? in.path : in.target);
        req.version = QByteArray::fromStdString(in.version);
        for (const auto& [k, v] : in.headers)
            req.headers.append({QByteArray::fromStdString(k), QByteArray::fromStdString(v)});
        req.body = QByteArray::fromStdString(in.body);
        req.operation = inspectSoapRequest(req.body).operation;
        req.remotePort = in.remote_port;
        // The callback is copied under the lock and called outside it, so the callback may itself
        // call requests() or other locking methods without deadlocking on the non-recursive mutex.
        std::function<void(const SimRequest&)> cb;
        {
            std::lock_guard lock(mutex);
            // Logged before the answer is chosen, so a request held by a delay already shows in
            // requests() but not yet in answered().
            if (recording) log.push_back(req);
            cb = callback;
        }
        if (cb) cb(req);

        const SimAnswer script = nextAnswer(QByteArray::fromStdString(in.path), req.body)
                                     .value_or(SimAnswer::providerDefault());
        if (script.delayMs > 0) sleep(script.delayMs);
        // Returns with out untouched, because the connection has already been shut down.
        if (script.reset) {
            dropConnectionFrom(in.remote_port);
            return;
        }
        const SimAnswer answer = script.useDefault ? providerAnswer(req, script) : script;
        out.status = answer.status;
        if (!answer.location.isEmpty()) out.set_header("Location", answer.location.toStdString());
        // Extra headers are taken from the script rather than from the built answer, so a
        // providerDefault that carries headers still adds them.
        for (const auto& [k, v] : script.headers) out.set_header(k.toStdString(), v.toStdString());
        out.set_content(answer.body.toStdString(), answer.contentType.toStdString());
    }
};

namespace {
// The library's own choice, SO_REUSEPORT, lets a second server bind a port
// already in use and split its connections with the first.
void listenOptions(int socket) {
    // Only SO_REUSEADDR is set, so rebinding a port whose old connections are in TIME_WAIT works,
    // while a port held by another listener still fails and the constructor throws.
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    // Answers go out at once rather than waiting for the client's delayed ACK.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

// Ends the connections clients keep open to this port (they pool them): the
// library would otherwise wait out its keep-alive time on each when stopping.
void endKeptConnections(int port) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = name.toInt(&number);
        sockaddr_in local{};
        socklen_t size = sizeof(local);
        if (!number || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port ||
            local.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            continue;
        int listening = 0;
        size = sizeof(listening);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && !listening)
            shutdown(fd, SHUT_RDWR);
    }
}
}  // namespace

// The order matters: certificate, server, routes and options, bind, then the accept thread, so
// that the port is known and any error is thrown before a thread exists.
ProviderSim::ProviderSim(Mode mode, int port) : d(std::make_unique<Impl>()) {
    d->mode = mode;
    if (mode == Mode::Https) {
        // The PEM files live in certDir, which QTemporaryDir removes when the simulator is
        // destroyed.
        d->cert = makeSelfSignedCert(d->certDir.path());
        d->server = std::make_unique<httplib::SSLServer>(d->cert.certFile.toLocal8Bit().constData(),
                                                         d->cert.keyFile.toLocal8Bit().constData());
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    // The pattern matches any path, but only POST is routed, so other methods never reach handle.
    d->server->Post(R"(.*)", [this](const httplib::Request& in, httplib::Response& out) {
        d->handle(in, out);
    });
    // The logger runs once the answer is written to the connection.
    d->server->set_logger([this](const httplib::Request& in, const httplib::Response&) {
        std::lock_guard lock(d->mutex);
        // Counted under the path without its query, which is the key that answered() looks up.
        ++d->answers[QByteArray::fromStdString(in.path)];
    });
    d->server->set_socket_options(listenOptions);
    d->server->set_tcp_nodelay(true);
    // 0 means no limit, so pooled client connections stay open for any number of requests.
    setKeepAliveLimit(0);
    if (port > 0) {
        if (!d->server->bind_to_port("127.0.0.1", port))
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) +
                                     ": the port is in use by another program (or not allowed)");
        d->port = port;
    } else {
        // Returns the port the system chose, or a value of zero or less on failure.
        d->port = d->server->bind_to_any_port("127.0.0.1");
        if (d->port <= 0) throw std::runtime_error("cannot bind a port");
    }
    // The loop below waits at most 500 × 10 ms = 5 s for the server to start running, and then
    // returns either way.
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    // stop() before the loop runs would be lost and the join would hang.
    for (int i = 0; i < 500 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Setting stopped and notifying first lets handlers in sleep return early; ending the kept
// connections after stop() lets the worker threads finish before the join.
ProviderSim::~ProviderSim() {
    {
        std::lock_guard lock(d->mutex);
        d->stopped = true;
    }
    d->stopping.notify_all();
    d->server->stop();
    endKeptConnections(d->port);
    if (d->thread.joinable()) d->thread.join();
}

int ProviderSim::port() const { return d->port; }

int ProviderSim::credit() const { return d->credit; }

QString ProviderSim::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(d->mode == Mode::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(d->port);
}

// Empty in Http mode, since no certificate is made there.
QString ProviderSim::caFile() const { return d->cert.certFile; }

// Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
std::vector<SimRequest> ProviderSim::requests() const {
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Compares only the part before '?', so "/x?a=1" matches "/x"; the filtering runs on the copy,
// outside the lock.
std::vector<SimRequest> ProviderSim::requests(const QByteArray& path) const {
    std::vector<SimRequest> out;
    for (const SimRequest& r : requests())
        if (r.path.split('?').first() == path) out.push_back(r);
    return out;
}

int ProviderSim::answered(const QByteArray& path) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->answers.find(path);
    return it == d->answers.end() ? 0 : it->second;
}

// Answer counts are kept; only the request log is emptied.
void ProviderSim::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

void ProviderSim::setRecording(bool on) {
    std::lock_guard lock(d->mutex);
    d->recording = on;
}

// Zero or a negative value maps to the largest size_t, which means no limit.
void ProviderSim::setKeepAliveLimit(int requests) {
    d->server->set_keep_alive_max_count(requests > 0 ? size_t(requests)
                                                     : std::numeric_limits<size_t>::max());
}

// Replaces whatever was left of an earlier queue for this path.
void ProviderSim::script(const QByteArray& path, std::vector<SimAnswer> answers) {
    std::lock_guard lock(d->mutex);
    d->scripts[path] = std::deque<SimAnswer>(answers.begin(), answers.end());
}

// Used only once the path's script queue is missing or empty.
void ProviderSim::always(const QByteArray& path, const SimAnswer& answer) {
    std::lock_guard lock(d->mutex);
    d->sticky[path] = answer;
}

// Removes every kind of scripted answer, while the request log and answer counts are kept.
void ProviderSim::clearScripts() {
    std::lock_guard lock(d->mutex);
    d->scripts.clear();
    d->sticky.clear();
    d->rows.clear();
}

// Adding the same marker again has no visible effect, because the earlier entry is found first.
void ProviderSim::forRow(const QByteArray& marker, const SimAnswer& answer) {
    std::lock_guard lock(d->mutex);
    d->rows.emplace_back(marker, answer);
}

// Counts only logged requests, so it reports 0 for traffic that arrived while recording was off.
int ProviderSim::requestsFor(const QByteArray& marker) const {
    int n = 0;
    for (const SimRequest& r : requests()) n += r.body.contains(marker);
    return n;
}

// Replaces any earlier callback; it runs on the server's worker threads, possibly for several
// requests at once.
void ProviderSim::onRequest(std::function<void(const SimRequest&)> callback) {
    std::lock_guard lock(d->mutex);
    d->callback = std::move(callback);
}

// Lists the six SOAP service paths; kBulkPost is not part of the section.
QString ProviderSim::servisAdresleriSection() const {
    const QString base = baseUrl();
    return QStringLiteral(
               "[Servis Adresleri]\n"
               "Pelinta Adres=%1%2\n"
               "FastSMS Adres=%1%3\n"
               "FastApi Adres=%1%4\n"
               "DataportMessage Adres=%1%5\n"
               "DataportReport Adres=%1%6\n"
               "TTMesaj Adres=%1%7\n")
        .arg(base, QString::fromLatin1(kPelinta), QString::fromLatin1(kFastSms),
             QString::fromLatin1(kFastApi), QString::fromLatin1(kDataportMessage),
             QString::fromLatin1(kDataportReport), QString::fromLatin1(kTTMesaj));
}
