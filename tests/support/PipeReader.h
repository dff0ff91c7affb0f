// The reading end of a named pipe made by the test, for saves into a pipe: opened before the writer
// comes (a writer's open fails while nobody reads) and holding one page at most, so that a small
// save fills it. What the reader then does runs on a thread of its own, while the test waits for
// the writer: it leaves once the pipe is full or holds a given number of bytes, with bytes still to
// come (the writer's next write fails with EPIPE), or it reads a page every pause until the writer
// has closed. A reader that is told nothing never reads.
#pragma once

#include "Deadline.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

class PipeReader {
public:
    static constexpr int kCapacity = 4096;

    // Throws when the pipe does not open or does not take the capacity, so that no row runs with
    // a reader of another kind.
    explicit PipeReader(const std::string& pipe) : fd_(open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd_ >= 0 && fcntl(fd_, F_SETPIPE_SZ, kCapacity) == kCapacity) return;
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("no reader of the pipe " + pipe);
    }
    ~PipeReader()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Whether a writer has filled the pipe within limit.
    bool WaitUntilFull(std::chrono::milliseconds limit = kWaitLimit) const
    {
        return WaitFor([this] { return Waiting() == kCapacity; }, limit);
    }

    // Leaves as soon as a writer has filled the pipe. Nothing else is asked of the reader then.
    void LeaveWhenFull() { LeaveWhenHolding(kCapacity); }

    // Leaves as soon as a writer has put bytes in the pipe. A writer whose first write was small
    // (a recording's header) never fills it: the system adds to a page only the part of a later
    // write past its whole pages, where that fits, and the writer then waits for room.
    void LeaveWhenHolding(int bytes)
    {
        thread_ = std::thread([this, bytes] {
            if (WaitFor([this, bytes] { return stop_ || Waiting() >= bytes; })) close(fd_.exchange(-1));
        });
    }

    // Reads a page every pause until a writer has written and closed; Read holds what came.
    void ReadSlowly(std::chrono::milliseconds pause)
    {
        thread_ = std::thread([this, pause] {
            char page[kCapacity];
            while (!stop_) {
                std::this_thread::sleep_for(pause);
                const ssize_t n = read(fd_, page, sizeof page);
                // Before any writer came the pipe reads as ended too.
                if (n == 0 && !read_.empty()) return;
                if (n > 0) read_.append(page, static_cast<std::size_t>(n));
            }
        });
    }

    // What ReadSlowly read; call once the writer has closed and the reading has ended.
    const std::string& Read()
    {
        if (thread_.joinable()) thread_.join();
        return read_;
    }

private:
    int Waiting() const
    {
        int bytes = 0;
        return fd_ >= 0 && ioctl(fd_, FIONREAD, &bytes) == 0 ? bytes : -1;
    }

    std::atomic<int> fd_;
    std::atomic<bool> stop_ = false;
    std::string read_;
    std::thread thread_;
};

}  // namespace testsupport
