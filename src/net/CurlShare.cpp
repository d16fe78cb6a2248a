#include "net/CurlShare.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <map>
#include <mutex>
#include <vector>

namespace {
// The trust store is parsed at the first TLS connection, not when the first
// client is made: a start, and every plain HTTP exchange, never pay for it.
struct Shared {
    CURLSH* share = nullptr;
    QByteArray caFile;  // empty: the one libcurl was built with
    std::once_flag storeLoaded;
    X509_STORE* store = nullptr;  // null until loaded, or when it did not load
    bool storeFailed = false;
    std::vector<PooledHandle> idle;  // guarded by stateMutex
};

// A handle keeps its own set-up, so one taken back saves building that again
// for every message.
constexpr size_t kIdleLimit = 8;

void closeHandle(PooledHandle h) {
    if (h.easy) curl_easy_cleanup(h.easy);
    if (h.multi) curl_multi_cleanup(h.multi);
}

std::mutex stateMutex;

std::mutex shareLocks[CURL_LOCK_DATA_LAST];

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { shareLocks[data].lock(); }
void unlockShare(CURL*, curl_lock_data data, void*) { shareLocks[data].unlock(); }

// The CA file and folder libcurl would load by default.
QByteArray builtInCa(CURLINFO which) {
    CURL* probe = curl_easy_init();
    char* path = nullptr;
    if (probe) curl_easy_getinfo(probe, which, &path);
    const QByteArray out = path ? QByteArray(path) : QByteArray();
    if (probe) curl_easy_cleanup(probe);
    return out;
}

// Asked once: libcurl builds its version texts at every call, and every
// handle given back asks.
bool libcurlUsesOpenSsl() {
    static const bool openSsl = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info && info->ssl_version && QByteArray(info->ssl_version).startsWith("OpenSSL/");
    }();
    return openSsl;
}

// The store libcurl would build for every connection, with the same flags;
// null when a file does not load.
X509_STORE* loadStore(const QByteArray& file, const QByteArray& folder) {
    if (!libcurlUsesOpenSsl()) return nullptr;
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    const bool ok = (file.isEmpty() || X509_STORE_load_file(store, file.constData()) == 1) &&
                    (folder.isEmpty() || X509_STORE_load_path(store, folder.constData()) == 1);
    if (!ok || (file.isEmpty() && folder.isEmpty())) {
        X509_STORE_free(store);
        return nullptr;
    }
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

void initShare(Shared& s) {
    s.share = curl_share_init();
    if (!s.share) return;
    curl_share_setopt(s.share, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(s.share, CURLSHOPT_UNLOCKFUNC, unlockShare);
    for (curl_lock_data d :
         {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS})
        curl_share_setopt(s.share, CURLSHOPT_SHARE, d);
}

// Kept for the life of the process: handles may outlive any owner. The
// caller holds stateMutex.
Shared& sharedFor(const QByteArray& caFile) {
    static std::map<QByteArray, Shared> byCaFile;
    auto [it, added] = byCaFile.try_emplace(caFile);
    if (added) {
        it->second.caFile = caFile;
        initShare(it->second);
    }
    return it->second;
}

// A file that does not load fails the connection as a bad CA file would;
// with nothing to load, the peer's certificate check fails as it always has.
CURLcode attachStore(CURL*, void* sslContext, void* data) {
    auto& s = *static_cast<Shared*>(data);
    std::call_once(s.storeLoaded, [&] {
        const QByteArray file = s.caFile.isEmpty() ? builtInCa(CURLINFO_CAINFO) : s.caFile;
        const QByteArray folder = builtInCa(CURLINFO_CAPATH);
        s.store = loadStore(file, folder);
        s.storeFailed = !s.store && !(file.isEmpty() && folder.isEmpty());
    });
    if (s.storeFailed) return CURLE_SSL_CACERT_BADFILE;
    if (s.store) SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), s.store);
    return CURLE_OK;
}
}  // namespace

// Options every handle starts from, set again after a reset.
void prepare(CURL* curl, const QByteArray& file, Shared& shared) {
    // An empty cookie file switches the in-memory cookie store on for this handle.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    if (shared.share) curl_easy_setopt(curl, CURLOPT_SHARE, shared.share);
    if (libcurlUsesOpenSsl() &&
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, attachStore) == CURLE_OK) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &shared);
        // Nothing for libcurl to parse again: the store above replaces it.
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        return;
    }
    if (!file.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, file.constData());
}

bool trustStoreLoaded(const QString& caFile) {
    std::lock_guard lock(stateMutex);
    return sharedFor(caFile.toLocal8Bit()).store != nullptr;
}

PooledHandle takeHandle(const QString& caFile) {
    const QByteArray file = caFile.toLocal8Bit();
    PooledHandle h;
    {
        std::lock_guard lock(stateMutex);
        Shared& shared = sharedFor(file);
        if (!shared.idle.empty()) {
            h = shared.idle.back();
            shared.idle.pop_back();
            return h;
        }
        h.easy = curl_easy_init();
        if (h.easy) prepare(h.easy, file, shared);
    }
    h.multi = curl_multi_init();
    return h;
}

void returnHandle(PooledHandle h, const QString& caFile, bool lastExchangeFailed) {
    if (!h.easy || !h.multi || lastExchangeFailed) {
        closeHandle(h);
        return;
    }
    const QByteArray file = caFile.toLocal8Bit();
    // A reset keeps cookies and the share: the one drops, the other is set
    // again. The cookie engine is switched off, not emptied: that drops the
    // cookies and frees the list of cookie files prepare() started, which
    // libcurl 7.88's reset keeps and loses (17 bytes for every handle given back).
    curl_easy_setopt(h.easy, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(h.easy);
    std::lock_guard lock(stateMutex);
    Shared& shared = sharedFor(file);
    if (shared.idle.size() < kIdleLimit) {
        prepare(h.easy, file, shared);
        shared.idle.push_back(h);
        return;
    }
    closeHandle(h);
}
