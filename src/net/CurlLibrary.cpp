/*
 * Provides libcurl's C entry points by loading libcurl.so.4 at run time and forwarding each call
 * through a table of function pointers bound by name. The table is obtained through lazyApi on
 * first use. When loading fails, the callers treat api() as null and curlLoadError returns the
 * loader's message. Entry points that create something (global init, easy, multi and share
 * handles, slists, version info) check for a missing table and report failure. Those that take an
 * existing handle call straight through, since a handle exists only after loading succeeded.
 */
#include "net/CurlLibrary.h"

#include <cstdarg>

#include "core/LazyLibrary.h"

// The definitions below must not be macros: libcurl's type checks are macros of these names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace {
// Each pointer is typed with decltype of libcurl's own declaration, so its signature follows the
// header's.
struct Api {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_reset) easyReset;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_perform) multiPerform;
    decltype(&curl_multi_poll) multiPoll;
    decltype(&curl_multi_wakeup) multiWakeup;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_share_init) shareInit;
    decltype(&curl_share_setopt) shareSetopt;
    decltype(&curl_share_cleanup) shareCleanup;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_version_info) versionInfo;
};

// Shared by load and curlLoadError; it holds the opened library and its last error.
LazyLibrary library;

bool load(Api& api) {
    LazyLibrary& l = library;
    // The && chain stops at the first failure, so load reports false as soon as the library or any
    // single symbol is missing.
    return l.open("libcurl.so.4") && l.bind("curl_global_init", api.globalInit) &&
           l.bind("curl_easy_init", api.easyInit) && l.bind("curl_easy_cleanup", api.easyCleanup) &&
           l.bind("curl_easy_reset", api.easyReset) && l.bind("curl_easy_setopt", api.easySetopt) &&
           l.bind("curl_easy_getinfo", api.easyGetinfo) &&
           l.bind("curl_easy_strerror", api.easyStrerror) &&
           l.bind("curl_multi_init", api.multiInit) &&
           l.bind("curl_multi_cleanup", api.multiCleanup) &&
           l.bind("curl_multi_add_handle", api.multiAddHandle) &&
           l.bind("curl_multi_remove_handle", api.multiRemoveHandle) &&
           l.bind("curl_multi_perform", api.multiPerform) &&
           l.bind("curl_multi_poll", api.multiPoll) &&
           l.bind("curl_multi_wakeup", api.multiWakeup) &&
           l.bind("curl_multi_info_read", api.multiInfoRead) &&
           l.bind("curl_share_init", api.shareInit) &&
           l.bind("curl_share_setopt", api.shareSetopt) &&
           l.bind("curl_share_cleanup", api.shareCleanup) &&
           l.bind("curl_slist_append", api.slistAppend) &&
           l.bind("curl_slist_free_all", api.slistFreeAll) &&
           l.bind("curl_version_info", api.versionInfo);
}

// Callers treat a null result as libcurl being unavailable.
const Api* api() { return lazyApi<Api, load>(); }
}  // namespace

const char* curlLoadError() {
    // Called for its side effect, so that loading has been attempted before its error text is
    // read.
    api();
    return library.error().c_str();
}

// Functions that take a handle run only once a handle was made, so the library is there.
TELVORA_FORWARD CURLcode curl_global_init(long flags) {
    // A missing library is reported as CURLE_FAILED_INIT, so callers see an ordinary libcurl
    // failure code.
    return api() ? api()->globalInit(flags) : CURLE_FAILED_INIT;
}
TELVORA_FORWARD CURL* curl_easy_init() { return api() ? api()->easyInit() : nullptr; }
TELVORA_FORWARD void curl_easy_cleanup(CURL* curl) {
    // A null handle returns without touching the table, so cleaning up a handle that was never
    // made works even when libcurl did not load.
    if (curl) api()->easyCleanup(curl);
}
TELVORA_FORWARD void curl_easy_reset(CURL* curl) { api()->easyReset(curl); }

// Variadic: the argument's type follows from the option's number, as in libcurl.
TELVORA_FORWARD CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    va_list args;
    va_start(args, option);
    CURLcode result;
    // The CURLOPTTYPE bases split options into ranges: below OBJECTPOINT the argument is a long,
    // from OFF_T up to BLOB it is a curl_off_t, and the rest are object, function or blob
    // pointers. Reading a va_list argument with the wrong type is undefined, so each one is read
    // at the width libcurl expects before it is passed on.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = api()->easySetopt(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = api()->easySetopt(curl, option, va_arg(args, curl_off_t));
    else  // data, function and blob pointers
        result = api()->easySetopt(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

TELVORA_FORWARD CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    va_list args;
    va_start(args, info);
    // Every CURLINFO argument is a pointer to where the result goes, so a single void* read covers
    // all of them.
    const CURLcode result = api()->easyGetinfo(curl, info, va_arg(args, void*));
    va_end(args);
    return result;
}

TELVORA_FORWARD const char* curl_easy_strerror(CURLcode code) {
    // Returns a fixed message when the library is absent, so error reporting still works without
    // libcurl.
    return api() ? api()->easyStrerror(code) : "libcurl is not loaded";
}
TELVORA_FORWARD CURLM* curl_multi_init() { return api() ? api()->multiInit() : nullptr; }
TELVORA_FORWARD CURLMcode curl_multi_cleanup(CURLM* multi) { return api()->multiCleanup(multi); }
TELVORA_FORWARD CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    return api()->multiAddHandle(multi, curl);
}
TELVORA_FORWARD CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    return api()->multiRemoveHandle(multi, curl);
}
TELVORA_FORWARD CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return api()->multiPerform(multi, running);
}
TELVORA_FORWARD CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned count,
                                          int timeoutMs, int* ready) {
    return api()->multiPoll(multi, extra, count, timeoutMs, ready);
}
TELVORA_FORWARD CURLMcode curl_multi_wakeup(CURLM* multi) { return api()->multiWakeup(multi); }
TELVORA_FORWARD CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    return api()->multiInfoRead(multi, left);
}
TELVORA_FORWARD CURLSH* curl_share_init() { return api() ? api()->shareInit() : nullptr; }

TELVORA_FORWARD CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    va_list args;
    va_start(args, option);
    CURLSHcode result;
    // SHARE and UNSHARE pass an int naming the data to share; the other options pass lock
    // callbacks or their user data as pointers.
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE)
        result = api()->shareSetopt(share, option, va_arg(args, int));
    else  // lock functions and their data
        result = api()->shareSetopt(share, option, va_arg(args, void*));
    va_end(args);
    return result;
}

TELVORA_FORWARD CURLSHcode curl_share_cleanup(CURLSH* share) { return api()->shareCleanup(share); }
TELVORA_FORWARD curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return api() ? api()->slistAppend(list, text) : nullptr;
}
TELVORA_FORWARD void curl_slist_free_all(curl_slist* list) {
    if (list) api()->slistFreeAll(list);
}
TELVORA_FORWARD curl_version_info_data* curl_version_info(CURLversion age) {
    return api() ? api()->versionInfo(age) : nullptr;
}
