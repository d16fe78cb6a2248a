#include "net/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "core/Liveness.h"
#include "core/StopRequest.h"
#include "core/TextCatalog.h"
#include "net/CurlLibrary.h"
#include "net/CurlShare.h"
#include "net/TextDecoding.h"

namespace {
QString& defaultCaFile() {
    static QString path;
    return path;
}

// curl_global_init must run once before the first handle.
void ensureGlobalInit() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct BodySink {
    QByteArray* body;
    bool tooLarge = false;
};

// Returning less than was given makes libcurl end the transfer.
size_t collectBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<BodySink*>(target);
    const auto n = qsizetype(size * count);
    if (sink->body->size() + n > kMaxAnswerBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, n);
    return size * count;
}

// The request body, handed to libcurl once. It cannot be rewound: libcurl
// would otherwise send the request again by itself on a kept-alive
// connection that turned out dead, and the provider could get it twice.
struct BodySource {
    const QByteArray* body;
    qsizetype at = 0;
    bool started = false;  // some of the request is out (or may be)
};

size_t readBody(char* buffer, size_t size, size_t count, void* source) {
    auto* s = static_cast<BodySource*>(source);
    s->started = true;
    const size_t n = std::min(size * count, size_t(s->body->size() - s->at));
    std::memcpy(buffer, s->body->constData() + s->at, n);
    s->at += qsizetype(n);
    return n;
}

int refuseRewind(void*, curl_off_t, int) { return CURL_SEEKFUNC_CANTSEEK; }

// How the exchange ended when libcurl did not end it by itself.
struct Watch {
    using Clock = std::chrono::steady_clock;
    int readTimeoutMs = 0;
    bool timedOut = false;
    bool stopped = false;
};

// A stop request gives an exchange whose request is out this long to
// answer, so its row can still be marked.
constexpr std::chrono::seconds kStopGrace{3};

curl_off_t movedBytes(CURL* c) {
    curl_off_t up = 0;
    curl_off_t down = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &down);
    return up + down;
}

// Runs the exchange, waiting on its sockets and on the stop request's pipe.
// No byte moved for the read time-out ends it; a stop ends it at once before
// the request left, and after the grace once it has.
CURLcode runExchange(const PooledHandle& h, Watch& watch, const BodySource& source) {
    CURL* c = h.easy;
    CURLM* multi = h.multi;
    if (curl_multi_add_handle(multi, c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    using Clock = Watch::Clock;
    Clock::time_point lastMove = Clock::now();
    curl_off_t moved = 0;
    std::optional<Clock::time_point> stopSeen;
    CURLcode result = CURLE_OK;
    for (int running = 1; running;) {
        // At least once a second while an exchange waits: the thread is alive.
        reportAlive();
        curl_multi_perform(multi, &running);
        if (!running) break;
        const Clock::time_point now = Clock::now();
        if (const curl_off_t m = movedBytes(c); m != moved) {
            moved = m;
            lastMove = now;
        }
        if (processStopRequested() && !stopSeen) stopSeen = now;
        if (stopSeen && (!source.started || now - *stopSeen >= kStopGrace)) {
            watch.stopped = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        auto wait = std::chrono::milliseconds(1000);
        if (watch.readTimeoutMs > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                lastMove + std::chrono::milliseconds(watch.readTimeoutMs) - now);
            if (left.count() <= 0) {
                watch.timedOut = true;
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            wait = std::min(wait, left);
        }
        if (stopSeen)
            wait = std::min(
                wait, std::chrono::ceil<std::chrono::milliseconds>(*stopSeen + kStopGrace - now));
        // The stop pipe stays readable once set: it is watched until then only.
        curl_waitfd stopFd{processStopFd(), CURL_WAIT_POLLIN, 0};
        curl_multi_poll(multi, stopSeen ? nullptr : &stopFd, stopSeen ? 0 : 1,
                        int(std::max<qint64>(wait.count(), 1)), nullptr);
    }
    if (!watch.stopped && !watch.timedOut) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    }
    curl_multi_remove_handle(multi, c);
    return result;
}

QString failureText(CURLcode code, const char* errorBuffer, const BodySink& sink,
                    const Watch& watch) {
    if (sink.tooLarge)
        return QStringLiteral("Yanıt %1 MB sınırını aşıyor; okunmadı")
            .arg(kMaxAnswerBytes / (1024 * 1024));
    if (watch.stopped)
        return tx(u"Text.CallStopped", u"Durdurma isteği: yanıt beklenirken çağrı kesildi");
    if (watch.timedOut)
        return QStringLiteral("Timeout was reached: %1 ms boyunca veri gelmedi")
            .arg(watch.readTimeoutMs);
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (errorBuffer[0]) text += QStringLiteral(": ") + QString::fromUtf8(errorBuffer);
    return text;
}

// libcurl's error classes an operator can act on: the provider was never reached.
Unreachable unreachableBy(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Unreachable::NameNotResolved;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return Unreachable::NoConnection;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return Unreachable::TlsRefused;
        case CURLE_OPERATION_TIMEDOUT:
            return Unreachable::TimedOut;
        default:
            return Unreachable::None;
    }
}

// Keeps the header lines of the last response only (a 100 Continue comes first).
size_t collectHeader(char* data, size_t size, size_t count, void* target) {
    auto* response = static_cast<HttpResponse*>(target);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        response->statusLine = line;
        response->headers.clear();
        const QList<QByteArray> parts = line.split(' ');
        response->reason = parts.size() > 2 ? line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1)
                                            : QByteArray();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        response->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}
}  // namespace

struct HttpClient::Handle {
    explicit Handle(const QString& file) : caFile(file), curl(takeHandle(caFile)) {}
    QString caFile;
    PooledHandle curl;
    bool failed = false;
    ~Handle() { returnHandle(curl, caFile, failed); }
};

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QString HttpResponse::text() const { return decodeBody(body, contentType()); }

void HttpClient::setDefaultCaFile(const QString& path) { defaultCaFile() = path; }

HttpClient::HttpClient() : caFile_(defaultCaFile()) {}

// At the first request, not at construction: a client built and never used
// (nothing to send) loads no libcurl.
CURL* HttpClient::easyHandle() {
    if (!handle_) {
        ensureGlobalInit();
        handle_ = std::make_unique<Handle>(caFile_);
    }
    if (!handle_->curl.easy || !handle_->curl.multi)
        throw HttpError(QStringLiteral("libcurl could not be initialised ") +
                        QString::fromUtf8(curlLoadError()));
    return handle_->curl.easy;
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::post(const QString& url, const QByteArray& body,
                              const HttpHeaders& headers) {
    CURL* c = easyHandle();
    HttpResponse response;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();

    Slist list;
    for (const auto& [name, value] : headers)
        list.reset(curl_slist_append(list.release(), (name + ": " + value).constData()));
    // No "Expect: 100-continue" round trip.
    list.reset(curl_slist_append(list.release(), "Expect:"));

    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    BodySource source{&body};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, refuseRewind);
    curl_easy_setopt(c, CURLOPT_SEEKDATA, &source);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // A connection idle longer than servers usually keep one is not reused:
    // one closed meanwhile would fail the request after it went out.
    curl_easy_setopt(c, CURLOPT_MAXAGE_CONN, long(kReuseIdleSeconds));
    // HTTP/1.0 has no kept-alive connections: a server closes the one it
    // answered, often only just after the answer, and a request sent on it
    // would be lost without an answer.
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, http10_ ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, http10_ ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                     http10_ ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(kConnectTimeoutMs));
    // The read time-out is "no data for that long" (the watch); the whole
    // exchange only has a generous ceiling.
    Watch watch;
    watch.readTimeoutMs = receiveTimeoutMs_;
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(kTransferCeilingMs));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent_.isEmpty() ? nullptr : userAgent_.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    BodySink sink{&response.body};
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = runExchange(handle_->curl, watch, source);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_SEEKDATA, nullptr);
    handle_->failed = code != CURLE_OK;
    if (code != CURLE_OK) {
        HttpError error(failureText(code, errorBuffer, sink, watch));
        // Once the request is out, the provider may have taken it.
        error.setOutcomeUnknown(source.started);
        // A request that left reached the provider, whatever came after.
        if (!source.started && !watch.stopped && !sink.tooLarge)
            error.setUnreachable(unreachableBy(code));
        throw error;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}
