/*
 * Loads the window's shared module at run time and hands control to its entry point. Candidates
 * are tried in order: first the one beside the executable, then the installed directory. Each
 * failure adds a line to the reason printed when none works.
 */
#include "app/WindowModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr const char* kModuleName = "telvora-window.so";

std::string executableDir() {
    std::vector<char> buffer(4096);
    // One byte is kept free; readlink adds no terminating NUL, so the returned length bounds the
    // string.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return {};
    const std::string path(buffer.data(), static_cast<size_t>(length));
    // Keeps the directory part: "/opt/x/bin/prog" gives "/opt/x/bin".
    return path.substr(0, path.rfind('/'));
}

// Beside the program in a build tree; the installed place otherwise.
std::vector<std::string> modulePaths() {
    std::vector<std::string> paths;
    if (const std::string dir = executableDir(); !dir.empty())
        paths.push_back(dir + '/' + kModuleName);
    paths.push_back(std::string(TELVORA_MODULE_DIR) + '/' + kModuleName);
    return paths;
}
}  // namespace

int runWindowModule(int& argc, char** argv, const Options& options) {
    std::string reasons;
    for (const std::string& path : modulePaths()) {
        if (::access(path.c_str(), F_OK) != 0) {
            reasons += "\n  " + path + ": not found";
            continue;
        }
        // Never closed: the window's libraries stay until the process ends.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reasons += std::string("\n  ") + ::dlerror();
            continue;
        }
        auto* entry = reinterpret_cast<RunWindowEntry>(::dlsym(module, "telvoraRunWindow"));
        if (entry) return entry(&argc, argv, &options);
        reasons += "\n  " + path + ": telvoraRunWindow not found";
    }
    std::fprintf(
        stderr,
        "The window module %s could not be loaded:%s\nUse --headless to run without the window.\n",
        kModuleName, reasons.c_str());
    return 2;
}
