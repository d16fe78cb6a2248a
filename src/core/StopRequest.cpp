#include "core/StopRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "core/Liveness.h"

namespace {
constexpr long long kAliveEveryMs = 1000;

// Lock-free, so setting it is safe inside a signal handler.
std::atomic<bool> stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Made before main() runs, so a handler installed at any time finds it.
struct StopPipe {
    int fds[2] = {-1, -1};
    StopPipe() {
        // Without the pipe (fds stay -1) waits fall back to their time-outs.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
    }
};
StopPipe& stopPipe() {
    static StopPipe pipe;
    return pipe;
}
[[maybe_unused]] const StopPipe& kInit = stopPipe();
}  // namespace

void requestProcessStop() noexcept {
    // One byte keeps the pipe readable for every waiter until the request is cleared.
    if (!stopFlag.exchange(true)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe().fds[1], &byte, 1);
    }
}

bool processStopRequested() noexcept { return stopFlag.load(); }

void clearProcessStopRequest() noexcept {
    char buffer[64];
    while (::read(stopPipe().fds[0], buffer, sizeof buffer) > 0) {
    }
    stopFlag.store(false);
}

bool waitForProcessStop(std::chrono::milliseconds timeout) noexcept {
    return waitForStopOrReadable(-1, timeout) == WaitEnd::Stopped;
}

WaitEnd waitForStopOrReadable(int fd, std::chrono::milliseconds timeout) noexcept {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + timeout;
    // poll() skips a negative descriptor.
    pollfd fds[2] = {{stopPipe().fds[0], POLLIN, 0}, {fd, POLLIN, 0}};
    while (!processStopRequested()) {
        reportAlive();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return WaitEnd::TimedOut;
        // Woken now and then to say the thread is still here, when a
        // supervisor listens; otherwise one sleep to the deadline.
        const long long slice =
            aliveSinkInstalled() ? std::min<long long>(left.count(), kAliveEveryMs) : left.count();
        const int ready = ::poll(fds, 2, int(std::min<long long>(slice, INT_MAX)));
        if (ready < 0 && errno != EINTR)
            return processStopRequested() ? WaitEnd::Stopped : WaitEnd::TimedOut;
        if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP)) && !processStopRequested())
            return WaitEnd::Ready;
    }
    return WaitEnd::Stopped;
}

int processStopFd() noexcept { return stopPipe().fds[0]; }
