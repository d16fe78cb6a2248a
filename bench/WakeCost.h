// What the machine itself charges for work done right after a sleep: the
// same fixed task timed warm (back to back) and right after a pause as long
// as the dispatcher's between rows. On a virtual machine whose host runs
// other guests in the meantime, caches are refilled after every such pause,
// and a whole-process figure per message carries that factor.
#pragma once

#include <chrono>

namespace bench {

struct WakeCost {
    double warmUs = 0;        // thread CPU of the task, back to back
    double afterSleepUs = 0;  // the same task right after the pause

    double factor() const { return warmUs > 0 ? afterSleepUs / warmUs : 0; }
};

WakeCost measureWakeCost(std::chrono::milliseconds pause, int rounds);

// The one-minute load average, printed beside each round: the machine's load
// moves every figure taken on it.
double loadAverage();

}  // namespace bench
