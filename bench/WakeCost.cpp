/*
 * Times one fixed task by the calling thread's CPU clock, right after a sleep and again back to
 * back, averaged over the rounds; also reads the one-minute load average, -1 if unavailable.
 */
#include "WakeCost.h"

#include <time.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Scattered reads and writes over a few MiB and a few thousand small
// allocations: a message's kind of work, without any of its code.
class Task {
public:
    Task() : heap_(4u << 20, 1) {}

    double run() {
        const double start = threadCpuUs();
        unsigned x = 12345;
        long sum = 0;
        // The fixed seed makes every call touch the same indices in the same order, so the timings
        // compare.
        for (int i = 0; i < 20000; ++i) {
            x = x * 1103515245u + 12345u;
            sum += heap_[(x >> 4) % heap_.size()]++;
        }
        std::map<std::string, int> names;
        for (int i = 0; i < 2000; ++i) names[std::to_string(i * 7919)] = i;
        // Writing to the volatile sink keeps the loop and map from being optimised away.
        sink_ = sum + long(names.size());
        return threadCpuUs() - start;
    }

private:
    std::vector<char> heap_;
    volatile long sink_ = 0;
};

}  // namespace

WakeCost measureWakeCost(std::chrono::milliseconds pause, int rounds) {
    Task task;
    // This unmeasured run warms the caches and allocator before the first round.
    task.run();
    WakeCost cost;
    for (int i = 0; i < rounds; ++i) {
        std::this_thread::sleep_for(pause);
        cost.afterSleepUs += task.run();
        cost.warmUs += task.run();
    }
    cost.afterSleepUs /= rounds;
    cost.warmUs /= rounds;
    return cost;
}

double loadAverage() {
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace bench
