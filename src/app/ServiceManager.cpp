/*
 * Speaks the notification protocol by hand: notifyAddress turns NOTIFY_SOCKET into a Unix socket
 * address, notifyServiceManager sends one datagram there, and serviceWatchdogPeriod reads the
 * watchdog period from the environment. Each send opens and closes its own socket, so no state is
 * kept between calls.
 */
#include "app/ServiceManager.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {
// The socket's address: a path, or "@name" for the abstract namespace.
bool notifyAddress(sockaddr_un& address, socklen_t& length) {
    const char* name = std::getenv("NOTIFY_SOCKET");
    if (!name) return false;
    const std::string_view view(name);
    // Refuses a one-character name, a name too long to fit sun_path with room to spare, and a name
    // that is neither a path nor abstract.
    if (view.size() < 2 || view.size() >= sizeof(address.sun_path) ||
        (view[0] != '/' && view[0] != '@'))
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, view.data(), view.size());
    if (view[0] == '@') address.sun_path[0] = '\0';
    // A path counts its terminating NUL and an abstract name does not: "/run/notify" (11
    // characters) gives offsetof + 12, while "@x1" gives offsetof + 3.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + view.size() +
                                    (view[0] == '/' ? 1 : 0));
    return true;
}

std::optional<unsigned long long> environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Text after the digits, as in "30s", makes the value unusable.
    if (*end != '\0') return std::nullopt;
    return value;
}
}  // namespace

bool notifyServiceManager(const char* state) noexcept {
    sockaddr_un address;
    socklen_t length = 0;
    if (!notifyAddress(address, length)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE.
    const ssize_t sent = ::sendto(fd, state, std::strlen(state), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    ::close(fd);
    return sent >= 0;
}

std::optional<std::chrono::microseconds> serviceWatchdogPeriod() {
    const auto usec = environmentNumber("WATCHDOG_USEC");
    if (!usec || *usec == 0) return std::nullopt;
    // Set for another process (a child started by the service, say): not ours.
    if (const auto pid = environmentNumber("WATCHDOG_PID"); pid && *pid != unsigned(::getpid()))
        return std::nullopt;
    return std::chrono::microseconds(*usec);
}
