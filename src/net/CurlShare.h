#pragma once

#include <QString>

using CURL = void;
using CURLM = void;

// Process-wide state kept per trust store: one pool of open connections, TLS
// sessions and host names, the trust store itself, parsed once instead of for
// every connection, and handles of clients that have ended. Handles of
// another CA file never share a connection or a session with these.
// `caFile` empty: the system store libcurl was built with.

// An easy handle and the multi handle that runs its exchanges. They go back
// to the pool together: a multi handle's set-up (a wake-up socket pair among
// others) is not built again for every exchange.
struct PooledHandle {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
};

// A handle with every option at its default and no cookies, joined to the
// state of `caFile`; either member null when libcurl cannot make one.
PooledHandle takeHandle(const QString& caFile);
// Back from a client. A handle whose last exchange failed is closed; any
// other waits for the next client (cookies never carry over).
void returnHandle(PooledHandle handle, const QString& caFile, bool lastExchangeFailed);
// Whether a TLS connection has parsed the trust store of `caFile` yet.
bool trustStoreLoaded(const QString& caFile);
