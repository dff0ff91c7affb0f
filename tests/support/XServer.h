// An X server of a test's own (Xvfb on a display number it picks itself, listening on no network),
// for a program run under it that the test then takes its display away from.
#pragma once

#include "Deadline.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class XServer {
public:
    static bool Installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

    // Started(): false when the server did not come up within the wait limit.
    XServer()
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        pollfd number{ready[0], POLLIN, 0};
        char digits[16] = {};
        if (pid_ > 0 && poll(&number, 1, static_cast<int>(kWaitLimit.count())) == 1 &&
            read(ready[0], digits, sizeof digits - 1) > 0)
            display_ = ":" + std::to_string(std::atoi(digits));
        close(ready[0]);
    }
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Started() const { return !display_.empty(); }
    // The DISPLAY that reaches it.
    const std::string& Display() const { return display_; }

    // Ends the server, as when the display of a session goes away.
    void Stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testsupport
