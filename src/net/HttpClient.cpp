#include "net/HttpClient.h"

#include <curl/curl.h>

#include <chrono>

#include "core/Liveness.h"
#include "core/StopRequest.h"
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

// Watches the exchange: a stop request, or no byte moved either way for the
// read time-out, ends it. libcurl calls this about once a second even while
// nothing arrives.
struct Watch {
    using Clock = std::chrono::steady_clock;
    int readTimeoutMs = 0;
    Clock::time_point lastMove = Clock::now();
    curl_off_t down = 0;
    curl_off_t up = 0;
    bool timedOut = false;
    bool stopped = false;
};

int watchTransfer(void* target, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* w = static_cast<Watch*>(target);
    // Called about once a second while an exchange waits: the thread is alive.
    reportAlive();
    if (processStopRequested()) {
        w->stopped = true;
        return 1;
    }
    const Watch::Clock::time_point now = Watch::Clock::now();
    if (down != w->down || up != w->up) {
        w->down = down;
        w->up = up;
        w->lastMove = now;
    } else if (w->readTimeoutMs > 0 &&
               now - w->lastMove > std::chrono::milliseconds(w->readTimeoutMs)) {
        w->timedOut = true;
        return 1;
    }
    return 0;
}

QString failureText(CURLcode code, const char* errorBuffer, const BodySink& sink,
                    const Watch& watch) {
    if (sink.tooLarge)
        return QStringLiteral("Yanıt %1 MB sınırını aşıyor; okunmadı")
            .arg(kMaxAnswerBytes / (1024 * 1024));
    if (watch.stopped) return QStringLiteral("Durdurma isteği: yanıt beklenirken çağrı kesildi");
    if (watch.timedOut)
        return QStringLiteral("Timeout was reached: %1 ms boyunca veri gelmedi")
            .arg(watch.readTimeoutMs);
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (errorBuffer[0]) text += QStringLiteral(": ") + QString::fromUtf8(errorBuffer);
    return text;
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
    QString caFile = defaultCaFile();
    CURL* curl = takeHandle(caFile);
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

HttpClient::HttpClient() {
    ensureGlobalInit();
    handle_ = std::make_unique<Handle>();
    if (!handle_->curl) throw HttpError(QStringLiteral("libcurl could not be initialised"));
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::post(const QString& url, const QByteArray& body,
                              const HttpHeaders& headers) {
    CURL* c = handle_->curl;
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
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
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
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watchTransfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent_.isEmpty() ? nullptr : userAgent_.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    BodySink sink{&response.body};
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    handle_->failed = code != CURLE_OK;
    if (code != CURLE_OK) throw HttpError(failureText(code, errorBuffer, sink, watch));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}
