#pragma once

#include <chrono>

// A process-wide request to stop, set from a signal handler or a stop command
// and seen by every wait that could otherwise outlast it: the pause between
// rows, the poll, a provider call waiting for its answer.
//
// Setting it is async-signal-safe: an atomic flag and one byte written to a
// pipe. Waits sleep on that pipe, so they cost nothing until the deadline or
// the stop (no polling slices).
void requestProcessStop() noexcept;
bool processStopRequested() noexcept;
// Tests, a new run and a start command clear it.
void clearProcessStopRequest() noexcept;

// Sleeps until `timeout` has passed or a stop is requested; true when stopped.
bool waitForProcessStop(std::chrono::milliseconds timeout) noexcept;
// As above, and also ends when `fd` becomes readable (a worker's answer).
enum class WaitEnd { TimedOut, Stopped, Ready };
WaitEnd waitForStopOrReadable(int fd, std::chrono::milliseconds timeout) noexcept;
// The read end of the pipe: readable while a stop is requested (for poll(),
// curl_multi_poll's extra descriptors, a QSocketNotifier).
int processStopFd() noexcept;
