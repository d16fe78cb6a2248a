#include "core/StopRequest.h"

#include <atomic>

namespace {
// Lock-free, so setting it is safe inside a signal handler.
std::atomic<bool> stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void requestProcessStop() noexcept { stopFlag.store(true); }
bool processStopRequested() noexcept { return stopFlag.load(); }
void clearProcessStopRequest() noexcept { stopFlag.store(false); }
