#include "SelfSignedCert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
// Turns a C free function into a deleter type, so unique_ptr calls the matching OpenSSL free
// function.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are both this certificate, as it signs itself; no configuration database
    // is used.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext && X509_add_ext(cert, ext.get(), -1), "extension");
}

// Mode "w" truncates any earlier file with the same name.
File open(const QString& path) {
    File f(std::fopen(QFile::encodeName(path).constData(), "w"));
    check(bool(f), "cannot write PEM file");
    return f;
}
}  // namespace

SelfSignedCert makeSelfSignedCert(const QString& dir) {
    Key key(EVP_EC_gen("P-256"));
    check(bool(key), "key");
    Cert cert(X509_new());
    // The value 2 means X.509 version 3, which is needed for the extensions added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from one hour back, so small clock differences do not make the certificate not yet
    // valid, until 30 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // CA:TRUE lets clients use this same file as the trusted CA.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

    SelfSignedCert out{QDir(dir).filePath(QStringLiteral("sim-cert.pem")),
                       QDir(dir).filePath(QStringLiteral("sim-key.pem"))};
    // The File temporary is destroyed at the end of each full expression, so each PEM file is
    // flushed and closed before the next one is written; the key is written without encryption.
    check(PEM_write_X509(open(out.certFile).get(), cert.get()) == 1, "write certificate");
    check(PEM_write_PrivateKey(open(out.keyFile).get(), key.get(), nullptr, nullptr, 0, nullptr,
                               nullptr) == 1,
          "write key");
    return out;
}
