#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "core/Errors.h"

// A failed HTTP exchange: no connection, TLS refusal, time-out. The text is
// libcurl's description. outcomeUnknown() is set when the request had gone
// out (or begun to): the server may have acted on it.
class HttpError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 0;
    QByteArray reason;      // "Not Found"
    QByteArray statusLine;  // "HTTP/1.1 404 Not Found"
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;  // first match, any case
    QByteArray contentType() const { return header("Content-Type"); }
    // The body decoded by the charset the answer names (UTF-8 or Windows-1254 otherwise).
    QString text() const;
};

// Answers larger than this are refused: no provider answer is anywhere near it,
// and the body would otherwise be held, parsed and stored whole.
inline constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;

// One blocking HTTP client over a libcurl easy handle. Its cookies live as
// long as the client; open connections go back to a pool the whole process
// shares (net/CurlShare.h), so the next client to the same address goes on
// without connecting again. A failed exchange closes its connection.
// Redirects are never followed; certificates and host names are checked. A
// request is never sent twice by libcurl itself. A process stop request
// (core/StopRequest.h) ends an exchange at once while its request has not
// left, and otherwise gives the answer 3 s to come.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A read time-out: the exchange fails when no data moved for this long
    // (whole seconds, at least one); 0: none. A generous overall ceiling
    // applies either way.
    void setReceiveTimeout(int ms) { receiveTimeoutMs_ = ms; }
    void setHttp10(bool on) { http10_ = on; }
    void setUserAgent(const QByteArray& agent) { userAgent_ = agent; }

    // Posts the body; raises HttpError when no answer could be had. Any HTTP
    // status is an answer.
    HttpResponse post(const QString& url, const QByteArray& body, const HttpHeaders& headers);

    // CA file for every client made from now on; empty restores the system store.
    // Clients of different CA files never share a connection.
    static void setDefaultCaFile(const QString& path);

private:
    struct Handle;
    void* easyHandle();
    QString caFile_;  // the default when the client was made
    std::unique_ptr<Handle> handle_;
    static constexpr int kConnectTimeoutMs = 30000;
    static constexpr int kTransferCeilingMs = 10 * 60 * 1000;
    static constexpr int kReuseIdleSeconds = 4;
    int receiveTimeoutMs_ = 0;
    bool http10_ = false;
    QByteArray userAgent_;
};
