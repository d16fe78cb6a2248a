// The OpenSSL functions the trust store uses, from the libraries libcurl has
// already loaded by the time a TLS connection needs them (core/LazyLibrary.h).
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/LazyLibrary.h"

namespace {
struct Api {
    decltype(&X509_STORE_new) storeNew;
    decltype(&X509_STORE_free) storeFree;
    decltype(&X509_STORE_load_file) loadFile;
    decltype(&X509_STORE_load_path) loadPath;
    decltype(&X509_STORE_set_flags) setFlags;
    decltype(&SSL_CTX_set1_cert_store) setCertStore;
};

bool load(Api& api) {
    static LazyLibrary crypto;
    static LazyLibrary ssl;
    return crypto.open("libcrypto.so.3") && ssl.open("libssl.so.3") &&
           crypto.bind("X509_STORE_new", api.storeNew) &&
           crypto.bind("X509_STORE_free", api.storeFree) &&
           crypto.bind("X509_STORE_load_file", api.loadFile) &&
           crypto.bind("X509_STORE_load_path", api.loadPath) &&
           crypto.bind("X509_STORE_set_flags", api.setFlags) &&
           ssl.bind("SSL_CTX_set1_cert_store", api.setCertStore);
}

const Api* api() { return lazyApi<Api, load>(); }
}  // namespace

// No store without the library: libcurl then checks with its own.
TELVORA_FORWARD X509_STORE* X509_STORE_new() { return api() ? api()->storeNew() : nullptr; }
TELVORA_FORWARD void X509_STORE_free(X509_STORE* store) {
    if (store) api()->storeFree(store);
}
TELVORA_FORWARD int X509_STORE_load_file(X509_STORE* store, const char* file) {
    return api()->loadFile(store, file);
}
TELVORA_FORWARD int X509_STORE_load_path(X509_STORE* store, const char* path) {
    return api()->loadPath(store, path);
}
TELVORA_FORWARD int X509_STORE_set_flags(X509_STORE* store, unsigned long flags) {
    return api()->setFlags(store, flags);
}
TELVORA_FORWARD void SSL_CTX_set1_cert_store(SSL_CTX* context, X509_STORE* store) {
    api()->setCertStore(context, store);
}
