#pragma once

#include <QString>

using CURL = void;

// Makes a new curl handle part of the process-wide state kept per trust
// store: one pool of open connections, TLS sessions and host names, and the
// trust store itself, parsed once instead of for every connection. Handles
// made with another CA file never share a connection or a session with these.
// `caFile` empty: the system store libcurl was built with. Cookies stay with
// each handle.
void joinSharedState(CURL* curl, const QString& caFile);
