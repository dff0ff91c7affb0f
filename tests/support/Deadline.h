// Waiting for what another thread or process does: by a time limit with a margin, never by a
// count of tries, since a try ends early on a quiet machine and late on a loaded one.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// How long a test waits for what another thread, a timer or another process does before it gives
// up: enough for a sanitizer build on a loaded two-core machine. A test that passes never waits it
// out.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::minutes(1);

class Deadline {
public:
    explicit Deadline(std::chrono::steady_clock::duration limit) : end_(std::chrono::steady_clock::now() + limit) {}

    bool Passed() const { return std::chrono::steady_clock::now() > end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

// Polls until done() holds or limit passes; done()'s last answer.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit)
{
    const Deadline deadline(limit);
    while (!done()) {
        if (deadline.Passed()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
