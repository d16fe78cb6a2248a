#pragma once

// libcurl, and the 28 libraries it brings, are loaded at the first exchange,
// not at every start: a dispatcher with nothing to send, and the commands
// that never reach a provider, start without them. CurlLibrary.cpp defines
// the libcurl functions this program calls, forwarding to the loaded library.

// Empty when the library is loaded (or not yet tried); otherwise why it did not load.
const char* curlLoadError();
