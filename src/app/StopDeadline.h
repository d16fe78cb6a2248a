#pragma once

#include <chrono>
#include <thread>

// Ends the process `grace` after a stop request (SIGTERM, SIGINT) when the
// orderly stop has not ended it by then. The orderly stop ends the pause
// between rows and provider calls at once, but a database call cannot be
// interrupted: a login to a server that accepts and never answers, a
// statement waiting for its time-out. Whatever such a call was doing stands
// as after a crash: its transaction is rolled back by the server.
class StopDeadline {
public:
    explicit StopDeadline(std::chrono::milliseconds grace);
    // The orderly stop has finished: the deadline no longer applies.
    ~StopDeadline();
    StopDeadline(const StopDeadline&) = delete;
    StopDeadline& operator=(const StopDeadline&) = delete;

private:
    void watch(std::chrono::milliseconds grace);

    int done_[2] = {-1, -1};
    std::thread thread_;
};
