// The optional side-by-side run: the same number of messages through Gammu
// SMSD (its dummy phone, its SQLite outbox) and through Telvora, in
// alternating rounds, whole-process CPU and wake-ups per message.
#pragma once

#include <functional>
#include <vector>

namespace bench {

// Whole-process figures per message, net of an empty start.
struct PerMessage {
    double userUs = 0;
    double systemUs = 0;
    double wakeups = 0;

    double cpuUs() const { return userUs + systemUs; }
};

// Sends `rows` messages through Telvora and returns its figures.
using TelvoraRound = std::function<PerMessage(int rows)>;

// Prints one line per round and size; fails loudly if Gammu does not send.
// Without gammu-smsd, or with no rounds asked for, it only says so.
void gammuSideBySide(const std::vector<int>& rows, int rounds, const TelvoraRound& telvora);

}  // namespace bench
