// A reader of a named pipe that comes only when the test is still waiting after a while: a
// blocking open of the pipe for writing, which no signal ends while nobody reads, then returns,
// and the test fails on what follows instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

class LateReader {
public:
    // Opens pipe for reading once wait has passed unless Cancel comes first.
    explicit LateReader(std::string pipe, std::chrono::milliseconds wait = std::chrono::seconds(2))
        : pipe_(std::move(pipe)),
          thread_([this, wait] { ComeAfter(wait); })
    {
    }
    // Cancels, then closes the reader that came, if any.
    ~LateReader()
    {
        Cancel();
        thread_.join();
        if (reader_ >= 0) close(reader_);
    }
    LateReader(const LateReader&) = delete;
    LateReader& operator=(const LateReader&) = delete;

    // What the test waited for has ended: no reader comes from now on.
    void Cancel()
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        cancel_.notify_all();
    }

    // Whether the reader came, that is whether something still waited after the wait.
    bool Came()
    {
        std::lock_guard lock(mutex_);
        return reader_ >= 0;
    }

private:
    void ComeAfter(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        // Without O_NONBLOCK the reader's own open would wait for a writer.
        if (!cancel_.wait_for(lock, wait, [this] { return cancelled_; }))
            reader_ = open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    std::string pipe_;
    std::mutex mutex_;
    std::condition_variable cancel_;
    bool cancelled_ = false;
    int reader_ = -1;
    std::thread thread_;  // last: it runs on the members above
};

}  // namespace testsupport
