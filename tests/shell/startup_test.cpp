// The program's start-up and exit, run as a program from a temporary program folder.
#include "Deadline.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr const char* kRegistry = "[DEVICEINFO]\r\nCOUNT=1\r\n1=VirtualCAN-II|4|2|direct.so\r\n";

// A program folder with the program (the probe unless given), the CAN-interface library,
// cfg.ini and the language list.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& korvaneIni = "", const char* program = STARTUP_PROBE_FILE)
    {
        fs::copy_file(program, folder.path() / "korvane");
        fs::copy_file(FERROLINK_FILE, folder.path() / fs::path(FERROLINK_FILE).filename());
        folder.write("cfg.ini", kRegistry);
        folder.write("language/config.ini", "[LANGUAGES]\r\nCount=2\r\n0=2052,1,zh_CN,chinese.xml,中文\r\n"
                                            "1=1033,1,en_US,english.xml,English\r\n");
        if (!korvaneIni.empty()) folder.write("korvane.ini", korvaneIni);
        fs::create_directories(folder.path() / "home");
    }

    // Runs the program with an argument it must ignore; its exit status, -1 when it did not end
    // by itself within the time limit.
    int Run(const std::string& environment = "") const
    {
        const std::string dir = folder.path().string();
        const std::string command = "cd '" + dir + "' && HOME='" + dir + "/home' XDG_CONFIG_HOME='" + dir +
                                    "/home/.config' QT_QPA_PLATFORM=offscreen " + environment +
                                    " timeout 30 ./korvane frames.can >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 124) return -1;
        return WEXITSTATUS(status);
    }

    // Starts the program on its own; its process id.
    pid_t Launch() const
    {
        const std::string dir = folder.path().string();
        std::vector<std::string> environment = {"HOME=" + dir + "/home", "XDG_CONFIG_HOME=" + dir + "/home/.config",
                                                "QT_QPA_PLATFORM=offscreen"};
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string program = dir + "/korvane";
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            if (chdir(dir.c_str()) == 0) execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        return pid;
    }

    fs::path Path(const char* name) const { return folder.path() / name; }
    testsupport::TempDir folder;
};

TEST(StartUpAndExit, WritesTheSettingsTheLanguageChoiceAndTheToolbarLayoutAtExit)
{
    ProgramFolder program;
    ASSERT_EQ(program.Run(), 0);
    const std::string settings = ReadFile(program.Path("korvane.ini"));
    EXPECT_NE(settings.find("[LastSet]"), std::string::npos);
    EXPECT_NE(settings.find("ShowIDType=2"), std::string::npos);
    EXPECT_NE(settings.find("Type=-1"), std::string::npos);
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
    const fs::path profile = program.Path("home/.config/Local AppWizard-Generated Applications/Korvane.conf");
    EXPECT_NE(ReadFile(profile).find("CommandBars"), std::string::npos);
}

// Whether process pid has a handler of its own for signal (SigCgt of its status).
bool CatchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// The exit status of pid once it has ended; -1 when it has not ended within the time limit
// (then it is killed).
int WaitForExit(pid_t pid)
{
    int status = 0;
    if (testsupport::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30)))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

class TerminationSignalTest : public testing::TestWithParam<int> {};

TEST_P(TerminationSignalTest, EndsTheProgramAsItsCloseBoxDoes)
{
    ProgramFolder program("[LastSet]\r\nShowBuffer=777\r\n", KORVANE_FILE);
    const pid_t pid = program.Launch();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return CatchesSignal(pid, GetParam()); }, std::chrono::seconds(30)));
    kill(pid, GetParam());
    ASSERT_EQ(WaitForExit(pid), 0);
    const std::string settings = ReadFile(program.Path("korvane.ini"));
    EXPECT_NE(settings.find("ShowBuffer=777"), std::string::npos);
    EXPECT_NE(settings.find("SendFrm99="), std::string::npos);
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

class OpenWhenSignalledTest : public testing::TestWithParam<const char*> {};

TEST_P(OpenWhenSignalledTest, TheSignalClosesItFirstAndThenTheProgram)
{
    ProgramFolder program("", SIGNAL_PROBE_FILE);
    ASSERT_EQ(program.Run(std::string("PROBE_OPEN=") + GetParam()), 0);
    EXPECT_NE(ReadFile(program.Path("korvane.ini")).find("[LastSet]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Open, OpenWhenSignalledTest, testing::Values("menu", "about"),
                         [](const auto& info) { return std::string(info.param); });

TEST(StartUpAndExit, ALastDeviceTypeThatNoDeviceHasOpensNothing)
{
    ProgramFolder program("[LastSet]\r\nType=99\r\nIndex=0\r\n");
    ASSERT_EQ(program.Run(), 0);
    EXPECT_NE(ReadFile(program.Path("korvane.ini")).find("Type=99"), std::string::npos);
}

TEST(StartUpAndExit, AReadOnlyProgramFolderStartsAndEndsQuietly)
{
    ProgramFolder program;
    fs::permissions(program.folder.path() / "language", fs::perms::owner_write | fs::perms::group_write |
                                                            fs::perms::others_write, fs::perm_options::remove);
    fs::permissions(program.folder.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(program.Run(), 0);
    if (geteuid() != 0) {
        EXPECT_FALSE(fs::exists(program.Path("korvane.ini")));
    }
}

}  // namespace
