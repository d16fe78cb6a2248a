#pragma once

#include <dlfcn.h>

#include <string>

// A shared library opened at the first call that needs it instead of at every
// start: each library left out of the start saves its mapping and relocation.
// The program defines the few functions it calls (hidden, so the library's
// calls to itself stay its own) and forwards them through a table of pointers.
class LazyLibrary {
public:
    // Opens the library (never closed); false with error() filled when it does not load.
    bool open(const char* soname);
    // Looks up one function into `target`; false with error() filled when missing.
    template <typename Function>
    bool bind(const char* name, Function& target) {
        target = reinterpret_cast<Function>(symbol(name));
        return target != nullptr;
    }
    const std::string& error() const { return error_; }

private:
    void* symbol(const char* name);

    void* handle_ = nullptr;
    std::string soname_;
    std::string error_;
};

// A library's table of functions, filled by `load` at the first call (once,
// thread-safe); null when the library or one of its functions is missing.
template <typename Api, bool (*load)(Api&)>
const Api* lazyApi() {
    static Api api;
    static const bool loaded = load(api);
    return loaded ? &api : nullptr;
}

// The attribute every forwarding definition carries.
#define TELVORA_FORWARD extern "C" __attribute__((visibility("hidden")))
