/*
 * Opens a library with dlopen and looks up symbols through it; error() keeps only the first
 * failure, so a load error is not overwritten by later lookups.
 */
#include "core/LazyLibrary.h"

bool LazyLibrary::open(const char* soname) {
    soname_ = soname;
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = ::dlerror();
    return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
    void* found = handle_ ? ::dlsym(handle_, name) : nullptr;
    if (!found && error_.empty()) error_ = soname_ + ": " + name + " not found";
    return found;
}
