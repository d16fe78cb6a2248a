#pragma once

// A process-wide request to stop, set from a signal handler and seen by every
// wait that could otherwise outlast it: the pause between rows and a provider
// call waiting for its answer.
void requestProcessStop() noexcept;
bool processStopRequested() noexcept;
// Tests and a new run clear it.
void clearProcessStopRequest() noexcept;
