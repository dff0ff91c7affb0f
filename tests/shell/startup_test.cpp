// The program's start-up and exit, run as a program from a temporary program folder.
#include "Deadline.h"
#include "LateReader.h"
#include "NestedXml.h"
#include "PipeReader.h"
#include "TempDir.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

    // Runs the program with an argument it must ignore, after the shell commands of setup; its
    // exit status, -1 when it did not end by itself within the wait limit. A program that goes on
    // after the limit's SIGTERM is killed. What it wrote on standard error is in home/stderr.txt.
    int Run(const std::string& environment = "", const std::string& setup = "") const
    {
        constexpr int kTimedOut = 124;
        constexpr int kKilled = 128 + SIGKILL;
        const auto limit =
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(testsupport::kWaitLimit).count());
        const std::string dir = folder.path().string();
        const std::string command = "cd '" + dir + "' && " + setup + " HOME='" + dir + "/home' XDG_CONFIG_HOME='" +
                                    dir + "/home/.config' QT_QPA_PLATFORM=offscreen " + environment +
                                    " timeout -k 10 " + limit + " ./korvane frames.can >/dev/null 2>home/stderr.txt";
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) == kTimedOut || WEXITSTATUS(status) == kKilled) return -1;
        return WEXITSTATUS(status);
    }

    // Starts the program on its own in this process's environment, as Run does, with its usual
    // variables and those of settings in place of any of the same name; its process id. What it
    // writes on standard error is in home/stderr.txt.
    pid_t Launch(const std::map<std::string, std::string>& settings = {}) const
    {
        const std::string dir = folder.path().string();
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view variable(*entry);
            const std::size_t equals = variable.find('=');
            if (equals != std::string_view::npos)
                variables[std::string(variable.substr(0, equals))] = variable.substr(equals + 1);
        }
        variables["HOME"] = dir + "/home";
        variables["XDG_CONFIG_HOME"] = dir + "/home/.config";
        variables["QT_QPA_PLATFORM"] = "offscreen";
        for (const auto& [name, value] : settings) variables[name] = value;
        std::vector<std::string> environment;
        for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string program = dir + "/korvane";
        const std::string errors = dir + "/home/stderr.txt";
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
            dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            if (chdir(dir.c_str()) == 0) execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        return pid;
    }

    // The analysis host and its tools beside the program.
    void AddAnalysisHost() const
    {
        for (const char* library : {MORKETT_FILE, SANDREL_FILE, TOVRIN_FILE, PELLIX_FILE})
            fs::copy_file(library, folder.path() / fs::path(library).filename());
    }

    fs::path Path(const char* name) const { return folder.path() / name; }
    fs::path Profile() const { return Path("home/.config/Local AppWizard-Generated Applications/Korvane.conf"); }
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
    EXPECT_NE(ReadFile(program.Profile()).find("[CommandBars]"), std::string::npos);
}

// The toolbar state of the earlier form that kept korvane spinning inside Qt's state reader:
// a string length of 0x7FFFFFFF.
const std::string kCraftedToolBarState =
    "[General]\nCommandBars=@ByteArray(\\0\\0\\0\\xff\\0\\0\\0\\0\\xfd\\0\\0\\0\\0\\0\\0\\x3\\x1c\\0\\0\\x2\\xdf"
    "\\0\\0\\0\\x4\\0\\0\\0\\x4\\0\\0\\0\\b\\0\\0\\0\\b\\xfc\\0\\0\\0\\x1\\0\\0\\0\\x2\\x7f\\xff\\xff\\xff)\n";

struct ProfileCase {
    const char* name;
    std::string profile;
};

void PrintTo(const ProfileCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedProfileStartTest : public testing::TestWithParam<ProfileCase> {};

// The probe closes its window once it is up: a start held up in the profile ends by the limit.
TEST_P(DamagedProfileStartTest, ShowsTheWindowWithinSecondsAndKeepsTheDefaults)
{
    ProgramFolder program;
    fs::create_directories(program.Profile().parent_path());
    std::ofstream(program.Profile(), std::ios::binary) << GetParam().profile;
    ASSERT_EQ(program.Run(), 0);
    const std::string profile = ReadFile(program.Profile());
    EXPECT_NE(profile.find("ToolBar138=32887,0,32888,32889,32890,0,32891,32902,32892,0,139"), std::string::npos);
    EXPECT_NE(profile.find("Shortcuts=57680:F6"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, DamagedProfileStartTest,
    testing::Values(ProfileCase{"crafted_toolbar_state", kCraftedToolBarState},
                    ProfileCase{"garbage", std::string("\x7f"
                                                       "ELF\x02\x01\x01\0\0\0[CommandBars\xff\xfe=\n\0\0",
                                                       28)},
                    ProfileCase{
                        "truncated",
                        "[CommandBars]\r\nVersion=1\r\nToolBar138=32887,0,menu:%E6%96\r\nShortcuts=32892:Ctrl%2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartUpAndExit, KeysAndButtonsCustomisedStayAfterARestart)
{
    ProgramFolder program("", COMMANDBARS_PROBE_FILE);
    ASSERT_EQ(program.Run("PROBE_STEP=customize"), 0);
    // 3: the button removed is back; 4: the key assigned opens no save dialog.
    EXPECT_EQ(program.Run("PROBE_STEP=check"), 0);
}

TEST(StartUpAndExit, ASavedLanguageFileNestedTooDeepIsPassedOverAndTheSettingsAreWritten)
{
    ProgramFolder program;
    program.folder.write("language/config.ini", "[LANGUAGES]\r\nCount=2\r\n0=4|2|zh_CN.UTF-8|Chinese.xml|中文\r\n"
                                                "1=9|1|en_US.UTF-8|English.xml|English\r\n[LAST]\r\nSel=1\r\n");
    program.folder.write("language/English.xml", testsupport::NestedBehindAComment());
    ASSERT_EQ(program.Run(), 0);
    EXPECT_NE(ReadFile(program.Path("korvane.ini")).find("[LastSet]"), std::string::npos);
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=1"), std::string::npos);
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

// The exit status of pid once it has ended; -1 when it has not ended within the wait limit (then
// it is killed).
int WaitForExit(pid_t pid)
{
    int status = 0;
    if (testsupport::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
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
    ASSERT_TRUE(testsupport::WaitFor([&] { return CatchesSignal(pid, GetParam()); }));
    kill(pid, GetParam());
    ASSERT_EQ(WaitForExit(pid), 0);
    const std::string settings = ReadFile(program.Path("korvane.ini"));
    EXPECT_NE(settings.find("ShowBuffer=777"), std::string::npos);
    EXPECT_NE(settings.find("SendFrm99="), std::string::npos);
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
}

// As written, SIGHUP (the terminal that started korvane closed) ended it at once, its settings lost.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return "SIG" + std::string(sigabbrev_np(info.param)); });

class OpenWhenSignalledTest : public testing::TestWithParam<const char*> {};

TEST_P(OpenWhenSignalledTest, TheSignalClosesItFirstAndThenTheProgram)
{
    ProgramFolder program("", EXIT_PROBE_FILE);
    ASSERT_EQ(program.Run(std::string("PROBE_OPEN=") + GetParam()), 0);
    EXPECT_NE(ReadFile(program.Path("korvane.ini")).find("[LastSet]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Open, OpenWhenSignalledTest, testing::Values("menu", "about"),
                         [](const auto& info) { return std::string(info.param); });

// A window refused the close box's end of the program: the main window is gone and the event
// loop goes on. As written, the signal's watcher had gone with the main window.
TEST(StartUpAndExit, ATerminationSignalStillEndsTheProgramOnceItsMainWindowHasGone)
{
    ProgramFolder program("", EXIT_PROBE_FILE);
    ASSERT_EQ(program.Run("PROBE_OPEN=staying"), 0);
    EXPECT_NE(ReadFile(program.Path("korvane.ini")).find("[LastSet]"), std::string::npos);
}

struct ToolsAtExitCase {
    const char* name;
    const char* tools;  // each channel's tools, as the probe reads them
    const char* end;
};

void PrintTo(const ToolsAtExitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ToolsAtExitTest : public testing::TestWithParam<ToolsAtExitCase> {};

// As written, two tool windows kept the program in its event loop for ever: one was left open,
// the termination signals went unheard, and the settings of the exit were never written.
TEST_P(ToolsAtExitTest, EveryToolWindowClosesAndTheProgramEndsWithItsSettingsWritten)
{
    ProgramFolder program("[LastSet]\r\nShowBuffer=777\r\n", EXIT_PROBE_FILE);
    program.AddAnalysisHost();
    const std::string environment =
        std::string("PROBE_OPEN=tools PROBE_TOOLS=") + GetParam().tools + " PROBE_END=" + GetParam().end;
    ASSERT_EQ(program.Run(environment), 0)
        << "3: a tool window never showed; 4: a tool window was still open when the program ended; -1: it went on";
    const std::string settings = ReadFile(program.Path("korvane.ini"));
    EXPECT_NE(settings.find("ShowBuffer=777"), std::string::npos);
    EXPECT_NE(settings.find("Type=4"), std::string::npos);
    EXPECT_NE(settings.find("SendFrm99="), std::string::npos);
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ends, ToolsAtExitTest,
                         testing::Values(ToolsAtExitCase{"analyser_and_error_display_close_box", "AE", "close"},
                                         ToolsAtExitCase{"analyser_and_error_display_sigterm", "AE", "SIGTERM"},
                                         ToolsAtExitCase{"file_senders_of_two_channels_close_box", "F/F", "close"},
                                         ToolsAtExitCase{"file_senders_of_two_channels_sigterm", "F/F", "SIGTERM"},
                                         ToolsAtExitCase{"four_tools_of_one_channel_close_box", "AEFO", "close"},
                                         ToolsAtExitCase{"four_tools_of_one_channel_sigterm", "AEFO", "SIGTERM"},
                                         ToolsAtExitCase{"four_tools_of_one_channel_sigint", "AEFO", "SIGINT"},
                                         ToolsAtExitCase{"tools_of_two_channels_close_box", "AO/EF", "close"},
                                         ToolsAtExitCase{"tools_of_two_channels_sigterm", "AO/EF", "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUpAndExit, ALastDeviceTypeThatNoDeviceHasOpensNothing)
{
    ProgramFolder program("[LastSet]\r\nType=99\r\nIndex=0\r\n");
    ASSERT_EQ(program.Run(), 0);
    EXPECT_NE(ReadFile(program.Path("korvane.ini")).find("Type=99"), std::string::npos);
}

// As written, korvane ended as always and the session's settings were lost without a word.
TEST(StartUpAndExit, EverySettingsFileThatCannotBeSavedAtExitIsNamedOnStandardError)
{
    ProgramFolder program;
    const std::string languages =
        ReadFile(program.Path("language/config.ini")) + "; " + std::string(20000, '-') + "\r\n";
    program.folder.write("language/config.ini", languages);
    // Files of at most 2 KB, as on a full disk: neither korvane.ini (6 KB) nor config.ini fits.
    ASSERT_EQ(program.Run("", "ulimit -f 4; trap '' XFSZ;"), 0);
    const std::string errors = ReadFile(program.Path("home/stderr.txt"));
    EXPECT_NE(errors.find("korvane: " + program.folder.path().string() + "/korvane.ini not saved: File too large\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(
        errors.find("korvane: " + program.folder.path().string() + "/language/config.ini not saved: File too large\n"),
        std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(program.Path("korvane.ini")));
    EXPECT_EQ(ReadFile(program.Path("language/config.ini")), languages);
}

// As written, the save of the settings waited without end for a reader of the pipe, and neither
// SIGTERM nor SIGINT ended korvane.
TEST(StartUpAndExit, ASettingsFileThatIsAPipeNobodyReadsIsNamedOnStandardErrorAtExit)
{
    ProgramFolder program;
    const fs::path settings = program.Path("korvane.ini");
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    std::future<int> run = std::async(std::launch::async, [&program] { return program.Run(); });
    // The settings are saved right after the command-bar profile: a save that still waits for a
    // reader a while after that one is let through, so that the test fails instead of hanging.
    testsupport::WaitFor([&] {
        return fs::exists(program.Profile()) || run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    testsupport::LateReader lateReader(settings.string());
    const int status = run.get();
    lateReader.Cancel();
    ASSERT_EQ(status, 0);
    const std::string errors = ReadFile(program.Path("home/stderr.txt"));
    EXPECT_NE(errors.find("korvane: " + settings.string() + " not saved: No such device or address\n"),
              std::string::npos)
        << errors << (lateReader.Came() ? "\nthe save waited for a reader" : "");
    EXPECT_TRUE(fs::is_fifo(settings));
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
}

// As written, SIGPIPE killed korvane (status 141) as it saved the settings, and the language
// choice was never written.
TEST(StartUpAndExit, ASettingsFileThatIsAPipeWhoseReaderLeavesIsNamedOnStandardErrorAtExit)
{
    ProgramFolder program;
    const fs::path settings = program.Path("korvane.ini");
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    testsupport::PipeReader reader(settings.string());
    reader.LeaveWhenFull();
    ASSERT_EQ(program.Run(), 0);
    const std::string errors = ReadFile(program.Path("home/stderr.txt"));
    EXPECT_NE(errors.find("korvane: " + settings.string() + " not saved: Broken pipe\n"), std::string::npos) << errors;
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
}

// As written, the save waited in its write for ever: neither SIGTERM nor SIGINT ended korvane,
// and at the exit the settings' save waited the same way.
TEST(StartUpAndExit, ASaveAndTheSettingsIntoPipesNobodyReadsEndAtATerminationSignal)
{
    ProgramFolder program("", EXIT_PROBE_FILE);
    const fs::path saved = program.Path("frames.txt");
    const fs::path settings = program.Path("korvane.ini");
    for (const fs::path& pipe : {saved, settings}) ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const testsupport::PipeReader savedReader(saved.string());
    const testsupport::PipeReader settingsReader(settings.string());
    const pid_t pid = program.Launch({{"PROBE_OPEN", "saving"}, {"PROBE_FILE", saved.string()}});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(savedReader.WaitUntilFull());
    kill(pid, SIGTERM);
    const int status = WaitForExit(pid);
    const std::string errors = ReadFile(program.Path("home/stderr.txt"));
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("korvane: " + settings.string() + " not saved: Interrupted system call\n"), std::string::npos)
        << errors;
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
}

struct RecordingEndCase {
    const char* name;
    const char* end;    // PROBE_END
    const char* tools;  // PROBE_TOOLS, opened once the frames are recorded
    int status;
};

void PrintTo(const RecordingEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecordingEndTest : public testing::TestWithParam<RecordingEndCase> {};

// As written, SIGHUP ended korvane at once, and the end of its display crashed it (SIGSEGV) in the
// exit's handlers: the recording was left in its hidden temporary file, the settings unwritten.
TEST_P(RecordingEndTest, TheRecordingIsWholeUnderItsNameAndTheSettingsAreWritten)
{
    const RecordingEndCase& c = GetParam();
    ProgramFolder program("[LastSet]\r\nShowBuffer=777\r\n", EXIT_PROBE_FILE);
    program.AddAnalysisHost();
    const fs::path recording = program.Path("frames.can");
    std::string environment =
        "PROBE_OPEN=recording PROBE_FILE='" + recording.string() + "' PROBE_END=" + c.end + " PROBE_TOOLS=" + c.tools;
    std::optional<testsupport::XServer> display;
    std::thread displayGoes;
    if (std::string(c.end) == "display") {
        if (!testsupport::XServer::Installed()) GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh installs it)";
        display.emplace();
        ASSERT_TRUE(display->Started());
        environment += " QT_QPA_PLATFORM=xcb DISPLAY=" + display->Display();
        displayGoes = std::thread([&display, &program] {
            testsupport::WaitFor([&program] { return fs::exists(program.Path("recorded")); });
            display->Stop();
        });
    }
    const int status = program.Run(environment);
    if (displayGoes.joinable()) displayGoes.join();
    EXPECT_EQ(status, c.status) << ReadFile(program.Path("home/stderr.txt"));
    // The header and the 200 frames the probe sent.
    EXPECT_EQ(fs::exists(recording) ? fs::file_size(recording) : 0, 20u + 200u * 24u);
    for (const auto& entry : fs::directory_iterator(program.folder.path()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".saving")) << entry.path();
    const std::string settings = ReadFile(program.Path("korvane.ini"));
    EXPECT_NE(settings.find("ShowBuffer=777"), std::string::npos);
    EXPECT_NE(settings.find("SendFrm99="), std::string::npos);
    EXPECT_NE(ReadFile(program.Path("language/config.ini")).find("Sel=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordingEndTest,
                         testing::Values(RecordingEndCase{"sighup_with_the_about_box_open", "SIGHUP", "", 0},
                                         // Qt ends the program with status 1 when its display goes.
                                         RecordingEndCase{"display_gone", "display", "", 1},
                                         // Tool windows of modules loaded after the recording began.
                                         RecordingEndCase{"display_gone_with_tools_opened_later", "display", "AEF", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// As written, the command-bar profile's failed save at exit went unreported.
TEST(StartUpAndExit, ACommandBarProfileThatCannotBeSavedAtExitIsNamedOnStandardError)
{
    ProgramFolder program;
    fs::create_directories(program.Profile());  // a folder under its name
    ASSERT_EQ(program.Run(), 0);
    const std::string errors = ReadFile(program.Path("home/stderr.txt"));
    EXPECT_NE(errors.find("korvane: " + program.Profile().string() + " not saved: Is a directory\n"), std::string::npos)
        << errors;
    EXPECT_TRUE(fs::is_directory(program.Profile()));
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
