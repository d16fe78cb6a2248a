#pragma once

#include <QString>

using CURL = void;

// Process-wide state kept per trust store: one pool of open connections, TLS
// sessions and host names, the trust store itself, parsed once instead of for
// every connection, and handles of clients that have ended. Handles of
// another CA file never share a connection or a session with these.
// `caFile` empty: the system store libcurl was built with.

// A handle with every option at its default and no cookies, joined to the
// state of `caFile`; null when libcurl cannot make one.
CURL* takeHandle(const QString& caFile);
// Back from a client. A handle whose last exchange failed is closed; any
// other waits for the next client (cookies never carry over).
void returnHandle(CURL* curl, const QString& caFile, bool lastExchangeFailed);
// Whether a TLS connection has parsed the trust store of `caFile` yet.
bool trustStoreLoaded(const QString& caFile);
