// A program that used the Qt SerialBus back-end ends: the library's Qt thread and its devices
// stop whether or not the program closed its devices, and whether its QApplication is gone
// before the exit, still exists, or never existed.
#include "Deadline.h"
#include "TempDir.h"
#include "reserved_port.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ferrolink::testing {
namespace {

// Its work may take long in a sanitizer build on a busy machine; its end must not, though it has a
// margin for such a machine too.
constexpr auto kExitLimit = std::chrono::seconds(20);

// The child program, with its standard output on a pipe; killed if it is still running when
// the test ends.
class Child {
public:
    explicit Child(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        output_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
    }
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Whether the child wrote "ending" within the limit.
    bool SaysEndingWithin(std::chrono::milliseconds limit)
    {
        std::string said;
        char buffer[64];
        pollfd ready{output_, POLLIN, 0};
        while (said.find("ending") == std::string::npos && poll(&ready, 1, static_cast<int>(limit.count())) == 1) {
            const ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) return false;
            said.append(buffer, static_cast<std::size_t>(n));
        }
        return said.find("ending") != std::string::npos;
    }

    // The child's wait status, or nothing when it had not ended within the limit.
    std::optional<int> EndsWithin(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = 0;
        return status;
    }

private:
    pid_t pid_ = 0;
    int output_ = -1;
};

struct ExitCase {
    const char* plugin;       // "virtualcan" or "socketcan" (whose interface does not exist)
    const char* devices;      // "close" or "leave"
    const char* application;  // "destroy", "keep" or "none"
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.plugin << "_" << c.devices << "_devices_" << c.application << "_app";
}

class QtExitTest : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(std::string(KORVANE_APP_DIR) + "/libferrolink.so", dir_.file("libferrolink.so"));
        const std::string url = "tcp://127.0.0.1:" + std::to_string(ReservedPort()) + "/can0";
        dir_.write("ferrolink.ini", "[Type22]\nBackend=qtcanbus\nPlugin=virtualcan\nChannels=2\n"
                                    "Interface.0.0=" + url + "\nInterface.0.1=" + url + "\n"
                                    "[Type23]\nBackend=qtcanbus\nPlugin=socketcan\nChannels=1\n"
                                    "Interface.0.0=nosuchcan0\n");
    }

    testsupport::TempDir dir_;
};

TEST_P(QtExitTest, ProgramEndsWithinSeconds)
{
    Child child({QT_EXIT_CHILD_FILE, dir_.file("libferrolink.so"), GetParam().plugin, GetParam().devices,
                 GetParam().application});
    ASSERT_TRUE(child.SaysEndingWithin(testsupport::kWaitLimit)) << "the program did not get to its end";
    const std::optional<int> status = child.EndsWithin(kExitLimit);
    ASSERT_TRUE(status.has_value()) << "still running " << kExitLimit.count() << " s after it began to end";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, QtExitTest,
                         ::testing::Values(ExitCase{"virtualcan", "close", "destroy"},
                                           ExitCase{"virtualcan", "leave", "destroy"},
                                           ExitCase{"virtualcan", "close", "keep"},
                                           ExitCase{"virtualcan", "leave", "keep"},
                                           ExitCase{"virtualcan", "close", "none"},
                                           ExitCase{"virtualcan", "leave", "none"},
                                           ExitCase{"socketcan", "leave", "destroy"},
                                           ExitCase{"socketcan", "leave", "keep"}));

}  // namespace
}  // namespace ferrolink::testing
