#pragma once

#include <QString>

// Makes a fresh self-signed certificate (CA, for localhost and 127.0.0.1) and
// its private key, written as PEM files into `dir`. Nothing is kept between runs.
struct SelfSignedCert {
    QString certFile;
    QString keyFile;
};

SelfSignedCert makeSelfSignedCert(const QString& dir);
