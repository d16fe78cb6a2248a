#pragma once

// Proof that the dispatching thread still moves, for a supervisor that
// restarts a process stuck anywhere (systemd's watchdog). Loops and waits of
// that thread call reportAlive(); the supervisor's side installs the sink.
// Without a sink, reportAlive() does nothing.
using AliveSink = void (*)() noexcept;
void setAliveSink(AliveSink sink) noexcept;
void reportAlive() noexcept;
// Waits wake up to report only while someone listens.
bool aliveSinkInstalled() noexcept;
