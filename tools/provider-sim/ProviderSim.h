#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One request as the simulator received it.
struct SimRequest {
    QByteArray method;
    QByteArray path;     // with the query, as sent
    QByteArray version;  // "HTTP/1.0" or "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString operation;    // SOAP operation (body's first child), empty for plain posts
    int remotePort = -1;  // the client's port: one per TCP connection

    QByteArray header(const QByteArray& name) const;
};

// One scripted answer. By default the simulator answers as the provider would;
// a script replaces that for the next requests on a path.
struct SimAnswer {
    bool useDefault = false;      // the provider's own answer, changed as flagged below
    bool emptyResponse = false;   // ... with an empty response element
    bool asSoap12 = false;        // ... in a SOAP 1.2 envelope whatever was asked
    bool mustUnderstand = false;  // ... with a header entry that must be understood
    bool reset = false;           // read the request, then drop the connection unanswered
    int delayMs = 0;              // wait before answering

    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    QByteArray location;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra answer headers (Set-Cookie ...)

    static SimAnswer providerDefault();
    static SimAnswer delayed(int ms);
    static SimAnswer fault(bool soap12, const QString& faultString,
                           const QString& code = QStringLiteral("Server"));
    // A SOAP 1.2 Sender fault with HTTP 400, as SOAP 1.2 servers send it.
    static SimAnswer senderFault400(const QString& faultString);
    static SimAnswer readAndReset();
    static SimAnswer httpStatus(int status,
                                const QByteArray& body = "<html><body>error</body></html>",
                                const QByteArray& contentType = "text/html");
    static SimAnswer raw(const QByteArray& body,
                         const QByteArray& contentType = "text/xml; charset=utf-8");
    static SimAnswer redirect(const QByteArray& location);
    static SimAnswer empty();
    static SimAnswer soap12ForAny();
    static SimAnswer withMustUnderstand();
    // A well-formed SOAP answer whose body nests `depth` elements (a hostile answer).
    static SimAnswer nested(int depth);
};

// Answers on 127.0.0.1 as the five SOAP services and the bulk-send post would,
// over HTTP or HTTPS (a certificate made at start), and records every request.
class ProviderSim {
public:
    enum class Mode { Http, Https };

    // port 0 picks a free port. A port another program listens on raises.
    explicit ProviderSim(Mode mode = Mode::Http, int port = 0);
    ~ProviderSim();
    ProviderSim(const ProviderSim&) = delete;
    ProviderSim& operator=(const ProviderSim&) = delete;

    int port() const;
    QString baseUrl() const;  // "http://127.0.0.1:PORT"
    QString caFile() const;   // the certificate to trust (HTTPS only)

    // The account's credit as the credit operations report it: it starts at
    // kStartCredit and goes down by one for every message sent.
    int credit() const;
    static constexpr int kStartCredit = 1000;

    std::vector<SimRequest> requests() const;
    std::vector<SimRequest> requests(const QByteArray& path) const;
    // Answers on `path` the simulator has finished writing (a request still
    // held by a delay has none yet).
    int answered(const QByteArray& path) const;
    void clearRequests();
    // Keep a record of every request (on by default; long benchmark runs turn it off).
    void setRecording(bool on);
    // Requests one connection serves before the simulator closes it (0: no
    // limit, the default, as the providers' servers keep connections open).
    // Set before the first request.
    void setKeepAliveLimit(int requests);

    // The next requests on `path` (without query) get these answers, in order;
    // later ones get the default again.
    void script(const QByteArray& path, std::vector<SimAnswer> answers);
    // Every request on `path` gets this answer until cleared.
    void always(const QByteArray& path, const SimAnswer& answer);
    // Every request whose body holds `marker` (a row's phone number) gets
    // this answer, on any path, before scripts are looked at; until cleared.
    void forRow(const QByteArray& marker, const SimAnswer& answer);
    // Requests whose body holds `marker`.
    int requestsFor(const QByteArray& marker) const;
    void clearScripts();

    // Called for every request (the program logs with it).
    void onRequest(std::function<void(const SimRequest&)> callback);

    // A "Servis Adresleri" settings section pointing every service at this simulator.
    QString servisAdresleriSection() const;

    // The paths of the services.
    static const QByteArray kPelinta, kFastSms, kFastApi, kDataportMessage, kDataportReport,
        kTTMesaj, kBulkPost;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
