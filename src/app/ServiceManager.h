#pragma once

#include <chrono>
#include <optional>

// The service manager's notification protocol (sd_notify(3)): a datagram of
// "KEY=value" lines to the socket named by NOTIFY_SOCKET. Spoken here rather
// than through libsystemd, which would load six more libraries at every start.

// Sends `state`; false when not run by a service manager or the send failed.
bool notifyServiceManager(const char* state) noexcept;

// The watchdog period the manager asks for (WATCHDOG_USEC, for this process).
std::optional<std::chrono::microseconds> serviceWatchdogPeriod();
