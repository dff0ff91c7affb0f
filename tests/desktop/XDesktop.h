// A real X desktop for window tests: an Xvfb server of 1280 x 800 with the openbox window
// manager, started once per test program (the QApplication then runs on it) and stopped when the
// program ends. Window placement, maximised MDI children and status tips behave there as on a
// user's desktop, which the offscreen platform does not show.
#pragma once

#include "Deadline.h"
#include "TempDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace desktoptest {

class XDesktop {
public:
    static constexpr const char* kScreen = "1280x800x24";

    // The desktop of this program, started at the first call; nullptr when Xvfb or openbox is not
    // installed or does not start.
    static XDesktop* Get()
    {
        static XDesktop desktop;
        return desktop.m_ready ? &desktop : nullptr;
    }

    ~XDesktop()
    {
        for (pid_t pid : {m_openbox, m_xvfb}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Whether program is found on the path.
    static bool Installed(const std::string& program)
    {
        return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
    }

private:
    XDesktop()
    {
        if (!Installed("Xvfb") || !Installed("openbox")) return;
        const std::string display = StartXvfb();
        if (display.empty()) return;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        m_ready = StartOpenbox();
    }

    static pid_t Spawn(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Xvfb on a display number it picks itself (no clash with other desktops); ":n", or empty.
    std::string StartXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0) return {};
        m_xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", kScreen, "-nolisten", "tcp"});
        close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        const int limitMs = static_cast<int>(testsupport::kWaitLimit.count());
        while (poll(&ready, 1, limitMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

    // openbox, waited for until it has taken the screen (its start-up command has run).
    bool StartOpenbox()
    {
        const std::filesystem::path ready = m_folder.path() / "openbox-ready";
        m_openbox = Spawn({"openbox", "--startup", "touch " + ready.string()});
        return testsupport::WaitFor([&] { return std::filesystem::exists(ready); });
    }

    testsupport::TempDir m_folder;
    pid_t m_xvfb = -1;
    pid_t m_openbox = -1;
    bool m_ready = false;
};

}  // namespace desktoptest
