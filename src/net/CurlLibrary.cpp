#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <cstdarg>
#include <string>

// The definitions below must not be macros: libcurl's type checks are macros of these names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace {
constexpr const char* kLibrary = "libcurl.so.4";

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

std::string& loadError() {
    static std::string text;
    return text;
}

template <typename Function>
bool resolve(void* library, const char* name, Function& target) {
    target = reinterpret_cast<Function>(::dlsym(library, name));
    if (!target) loadError() = std::string(kLibrary) + ": " + name + " not found";
    return target != nullptr;
}

const Api* load() {
    // Never closed: handles live until the process ends.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loadError() = ::dlerror();
        return nullptr;
    }
    static Api api;
    const bool complete =
        resolve(library, "curl_global_init", api.globalInit) &&
        resolve(library, "curl_easy_init", api.easyInit) &&
        resolve(library, "curl_easy_cleanup", api.easyCleanup) &&
        resolve(library, "curl_easy_reset", api.easyReset) &&
        resolve(library, "curl_easy_setopt", api.easySetopt) &&
        resolve(library, "curl_easy_getinfo", api.easyGetinfo) &&
        resolve(library, "curl_easy_strerror", api.easyStrerror) &&
        resolve(library, "curl_multi_init", api.multiInit) &&
        resolve(library, "curl_multi_cleanup", api.multiCleanup) &&
        resolve(library, "curl_multi_add_handle", api.multiAddHandle) &&
        resolve(library, "curl_multi_remove_handle", api.multiRemoveHandle) &&
        resolve(library, "curl_multi_perform", api.multiPerform) &&
        resolve(library, "curl_multi_poll", api.multiPoll) &&
        resolve(library, "curl_multi_wakeup", api.multiWakeup) &&
        resolve(library, "curl_multi_info_read", api.multiInfoRead) &&
        resolve(library, "curl_share_init", api.shareInit) &&
        resolve(library, "curl_share_setopt", api.shareSetopt) &&
        resolve(library, "curl_share_cleanup", api.shareCleanup) &&
        resolve(library, "curl_slist_append", api.slistAppend) &&
        resolve(library, "curl_slist_free_all", api.slistFreeAll) &&
        resolve(library, "curl_version_info", api.versionInfo);
    return complete ? &api : nullptr;
}

const Api* api() {
    static const Api* loaded = load();  // once, thread-safe
    return loaded;
}
}  // namespace

const char* curlLoadError() { return loadError().c_str(); }

// The program's own definitions (hidden: libcurl's calls to itself stay its own).
#define TELVORA_CURL extern "C" __attribute__((visibility("hidden")))

TELVORA_CURL CURLcode curl_global_init(long flags) {
    return api() ? api()->globalInit(flags) : CURLE_FAILED_INIT;
}
TELVORA_CURL CURL* curl_easy_init() { return api() ? api()->easyInit() : nullptr; }
TELVORA_CURL void curl_easy_cleanup(CURL* curl) {
    if (curl) api()->easyCleanup(curl);
}
TELVORA_CURL void curl_easy_reset(CURL* curl) { api()->easyReset(curl); }

// Variadic: the argument's type follows from the option's number, as in libcurl.
TELVORA_CURL CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = api()->easySetopt(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = api()->easySetopt(curl, option, va_arg(args, curl_off_t));
    else  // data, function and blob pointers
        result = api()->easySetopt(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

TELVORA_CURL CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    va_list args;
    va_start(args, info);
    const CURLcode result = api()->easyGetinfo(curl, info, va_arg(args, void*));
    va_end(args);
    return result;
}

TELVORA_CURL const char* curl_easy_strerror(CURLcode code) {
    return api() ? api()->easyStrerror(code) : "libcurl is not loaded";
}
TELVORA_CURL CURLM* curl_multi_init() { return api() ? api()->multiInit() : nullptr; }
TELVORA_CURL CURLMcode curl_multi_cleanup(CURLM* multi) { return api()->multiCleanup(multi); }
TELVORA_CURL CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    return api()->multiAddHandle(multi, curl);
}
TELVORA_CURL CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    return api()->multiRemoveHandle(multi, curl);
}
TELVORA_CURL CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return api()->multiPerform(multi, running);
}
TELVORA_CURL CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned count,
                                       int timeoutMs, int* ready) {
    return api()->multiPoll(multi, extra, count, timeoutMs, ready);
}
TELVORA_CURL CURLMcode curl_multi_wakeup(CURLM* multi) { return api()->multiWakeup(multi); }
TELVORA_CURL CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    return api()->multiInfoRead(multi, left);
}
TELVORA_CURL CURLSH* curl_share_init() { return api() ? api()->shareInit() : nullptr; }

TELVORA_CURL CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    va_list args;
    va_start(args, option);
    CURLSHcode result;
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE)
        result = api()->shareSetopt(share, option, va_arg(args, int));
    else  // lock functions and their data
        result = api()->shareSetopt(share, option, va_arg(args, void*));
    va_end(args);
    return result;
}

TELVORA_CURL CURLSHcode curl_share_cleanup(CURLSH* share) { return api()->shareCleanup(share); }
TELVORA_CURL curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return api() ? api()->slistAppend(list, text) : nullptr;
}
TELVORA_CURL void curl_slist_free_all(curl_slist* list) {
    if (list) api()->slistFreeAll(list);
}
TELVORA_CURL curl_version_info_data* curl_version_info(CURLversion age) {
    return api() ? api()->versionInfo(age) : nullptr;
}
