/*
 * Drives the host library through its four C entry points, as a channel program would. Each test
 * builds a temporary program folder holding the host and copies of the logging plug-in under the
 * tool file names, then loads the host. It calls open, addFrame, close and setLanguage on live
 * probe windows. Afterwards it reads each copy's log to see which exports were called and with
 * what arguments. A copy the host never loaded reads as an empty log, which is how a test shows a
 * plug-in was left alone. The cases cover tool kinds, dead and null handles, missing plug-ins,
 * language order, re-entry from a plug-in, and calls from several threads.
 */
#include "HostFolder.h"
#include "MessageProbe.h"
#include "QtApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Two channel frames of the main program: the host opens its tool plug-ins only on living
// windows. They live as long as the test program.
void* ChannelFrame(int which)
{
    // The application has to exist before the first probe window is made.
    testsupport::App();
    // Allocated once and never freed, so both windows, and the handles the expected logs compare
    // against, last across every test.
    static testsupport::MessageProbe* frames = new testsupport::MessageProbe[2];
    return frames[which].GetSafeHwnd();
}

void* FrameA()
{
    return ChannelFrame(0);
}
void* FrameB()
{
    return ChannelFrame(1);
}

// A handle as the logging plug-in writes it.
std::string Hex(void* frame)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", frame);
    return text;
}

// In the order analyser, error display, file sender, as the ToolKindTest cases pair them.
constexpr const char* kAllTools[] = {"SandrelDLL.so", "Tovrin.so", "Pellix.so"};

CanFrame FrameWithId(uint32_t id)
{
    CanFrame frame{};
    frame.id = id;
    return frame;
}

int CountLines(const std::string& text, const std::string& prefix)
{
    std::istringstream lines(text);
    int count = 0;
    // `rfind(prefix, 0) == 0` is true only when the line starts with `prefix`.
    for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

// `arguments` is the log text after the handle. It is empty for the analyser, which is opened with
// no channel; the other two tools get the three channel numbers.
struct ToolCase {
    const char* name;
    int kind;
    const char* file;
    const char* open;  // the export, then the handle and the arguments after it
    const char* arguments;
    const char* close;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ToolKindTest : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolKindTest, OpenAndCloseReachThePlugin)
{
    const ToolCase& c = GetParam();
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    uint32_t channel[3] = {31, 2, 1};
    EXPECT_EQ(host.open(FrameA(), c.kind, c.kind == TOOL_ANALYSER ? nullptr : channel), CI_OPEN_STARTED);
    host.close(c.kind, FrameA());
    // The log must be exactly the open line followed by the close line, e.g. "ED_OpenWnd <A> 31 2
    // 1\nED_CloseWnd <A>\n".
    EXPECT_EQ(folder.Log(c.file),
              std::string(c.open) + " " + Hex(FrameA()) + c.arguments + "\n" + c.close + " " + Hex(FrameA()) + "\n");
    for (const char* other : kAllTools) {
        if (std::string(other) != c.file) {
            // An empty log means the host never loaded that copy.
            EXPECT_EQ(folder.Log(other), "") << other << " loaded";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ToolKindTest,
    testing::Values(ToolCase{"analyser", TOOL_ANALYSER, "SandrelDLL.so", "DBC_OpenWnd", "", "DBC_CloseWnd"},
                    ToolCase{"error_display", TOOL_ERROR_DISPLAY, "Tovrin.so", "ED_OpenWnd", " 31 2 1", "ED_CloseWnd"},
                    ToolCase{"file_sender", TOOL_FILE_SENDER, "Pellix.so", "FSH_OpenWnd", " 31 2 1", "FSH_CloseWnd"}),
    [](const auto& info) { return info.param.name; });

TEST(Host, UnknownKindsStartNothing)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    // 5 and -1 lie outside the tool kinds. The open must not report a start or a file in use, and
    // the close that follows must do no harm.
    for (int kind : {5, -1}) {
        const char result = host.open(FrameA(), kind, nullptr);
        EXPECT_NE(result, CI_OPEN_STARTED) << kind;
        EXPECT_NE(result, CI_OPEN_FILE_IN_USE) << kind;
        host.close(kind, FrameA());
    }
    // A channel tool without its channel parameter opens nothing.
    EXPECT_EQ(host.open(FrameA(), TOOL_ERROR_DISPLAY, nullptr), CI_OPEN_NOTHING_STARTED);
    // Neither of these copies may have been loaded by the refused opens.
    for (const char* tool : {"SandrelDLL.so", "Pellix.so"}) EXPECT_EQ(folder.Log(tool), "") << tool;
}

// As written, a dead handle started the error display and the file sender, and marked the
// analyser open for it.
TEST(Host, AHandleThatIsNotAWindowOpensNoToolPlugin)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    uint32_t channel[3] = {31, 0, 0};
    for (int kind : {TOOL_ANALYSER, TOOL_ERROR_DISPLAY, TOOL_FILE_SENDER}) {
        // Each plug-in is first loaded and opened on live window A. The refusals below are
        // therefore due to the handle, not to a plug-in that is missing.
        ASSERT_EQ(host.open(FrameA(), kind, kind == TOOL_ANALYSER ? nullptr : channel), CI_OPEN_STARTED);
    }
    void* dead = nullptr;
    {
        // The probe is destroyed at the end of this block, so `dead` becomes a handle that no
        // longer names a window.
        testsupport::MessageProbe gone;
        dead = gone.GetSafeHwnd();
    }
    for (void* frame : {dead, static_cast<void*>(nullptr)}) {
        for (int kind : {TOOL_ANALYSER, TOOL_ERROR_DISPLAY, TOOL_FILE_SENDER}) {
            EXPECT_EQ(host.open(frame, kind, kind == TOOL_ANALYSER ? nullptr : channel), CI_OPEN_NOTHING_STARTED)
                << Hex(frame) << " kind " << kind;
        }
        const CanFrame frameOfIt = FrameWithId(1);
        // Frames sent for these handles must not reach any plug-in either.
        host.addFrame(frame, &frameOfIt, 1, 0);
    }
    const std::string a = Hex(FrameA());
    // Each log holds only the single open on A from before.
    EXPECT_EQ(folder.Log("SandrelDLL.so"), "DBC_OpenWnd " + a + "\n");
    EXPECT_EQ(folder.Log("Tovrin.so"), "ED_OpenWnd " + a + " 31 0 0\n");
    EXPECT_EQ(folder.Log("Pellix.so"), "FSH_OpenWnd " + a + " 31 0 0\n");
}

TEST(Host, MissingPluginsDoNothing)
{
    // No tool plug-ins are copied, so every call has to cope with failing to load one.
    HostFolder folder{};
    LoadedHost host(folder);
    uint32_t channel[3] = {4, 0, 0};
    host.setLanguage(9);
    EXPECT_EQ(host.open(FrameA(), TOOL_ANALYSER, nullptr), CI_OPEN_NOTHING_STARTED);
    EXPECT_EQ(host.open(FrameA(), TOOL_FILE_SENDER, channel), CI_OPEN_NOTHING_STARTED);
    const CanFrame frame = FrameWithId(1);
    host.addFrame(FrameA(), &frame, 1, 0);
    host.close(TOOL_ANALYSER, FrameA());
    host.close(TOOL_FILE_SENDER, FrameA());
}

TEST(Host, FramesReachOnlyAnOpenAnalyser)
{
    HostFolder folder{"SandrelDLL.so"};
    LoadedHost host(folder);
    const CanFrame frames[2] = {FrameWithId(0x123), FrameWithId(0x124)};
    // Sent before the analyser is open; this must not be logged.
    host.addFrame(FrameA(), frames, 2, 0);  // before opening
    host.open(FrameA(), TOOL_ANALYSER, nullptr);
    host.addFrame(FrameA(), frames, 2, 1);
    // B never opened an analyser, so this call must not be logged.
    host.addFrame(FrameB(), frames, 2, 0);  // a frame the host does not know
    host.addFrame(FrameA(), frames, 0, 0);
    host.addFrame(FrameA(), nullptr, 2, 0);
    host.close(TOOL_ANALYSER, FrameA());
    host.addFrame(FrameA(), frames, 1, 0);  // after closing
    const std::string a = Hex(FrameA());
    // Only the call after opening appears. It logs count=2 and dir=1, and the first frame's id
    // 0x123 written as "id=123".
    EXPECT_EQ(folder.Log("SandrelDLL.so"),
              "DBC_OpenWnd " + a + "\nDBC_AddFrame " + a + " count=2 dir=1 id=123\nDBC_CloseWnd " + a + "\n");
}

TEST(Host, LanguageReachesLoadedAndLaterPlugins)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    uint32_t channel[3] = {31, 0, 0};
    host.setLanguage(9);
    host.open(FrameA(), TOOL_ANALYSER, nullptr);
    host.setLanguage(4);
    host.open(FrameA(), TOOL_ERROR_DISPLAY, channel);
    const std::string a = Hex(FrameA());
    // A language set before a plug-in loads is passed to it ahead of its first open. A later
    // change reaches plug-ins that are already loaded. Tovrin, loaded after the change, sees only
    // 4. Pellix is never loaded.
    EXPECT_EQ(folder.Log("SandrelDLL.so"), "DBC_SetLanguage 9\nDBC_OpenWnd " + a + "\nDBC_SetLanguage 4\n");
    EXPECT_EQ(folder.Log("Tovrin.so"), "ED_SetLanguage 4\nED_OpenWnd " + a + " 31 0 0\n");
    EXPECT_EQ(folder.Log("Pellix.so"), "");
}

// The plug-in's callback is a plain function with no context argument, so the host is reached
// through this global.
LoadedHost* reentrantHost = nullptr;

// From inside the plug-in, for frames of window A: pass a frame for window B and close A.
void CallHostBack(const char* call, void* frame)
{
    // Only A's frames trigger the callback. B's frame re-enters this function and returns here, so
    // the nesting stops after one level.
    if (std::string(call) != "DBC_AddFrame" || frame != FrameA()) return;
    const CanFrame again = FrameWithId(0x7FF);
    reentrantHost->addFrame(FrameB(), &again, 1, 0);
    // Closes A while the host is still inside the addFrame call for A.
    reentrantHost->close(TOOL_ANALYSER, frame);
}

TEST(Host, PluginMayCallBackIntoTheHost)
{
    HostFolder folder{"SandrelDLL.so"};
    LoadedHost host(folder);
    reentrantHost = &host;
    host.open(FrameA(), TOOL_ANALYSER, nullptr);
    host.open(FrameB(), TOOL_ANALYSER, nullptr);
    // Set after both opens, so the opens themselves never run the callback.
    folder.SetCallback("SandrelDLL.so", CallHostBack);
    const CanFrame frame = FrameWithId(1);
    host.addFrame(FrameA(), &frame, 1, 0);
    folder.SetCallback("SandrelDLL.so", nullptr);
    const std::string a = Hex(FrameA());
    const std::string b = Hex(FrameB());
    // B's frame is logged before A's close, because both happen inside A's addFrame call.
    const std::string expected = "DBC_OpenWnd " + a + "\n" + "DBC_OpenWnd " + b + "\n" + "DBC_AddFrame " + a +
                                 " count=1 dir=0 id=1\n" + "DBC_AddFrame " + b + " count=1 dir=0 id=7ff\n" +
                                 "DBC_CloseWnd " + a + "\n";
    EXPECT_EQ(folder.Log("SandrelDLL.so"), expected);
}

TEST(Host, FramesFromSeveralThreads)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so"};
    LoadedHost host(folder);
    void* const a = FrameA();
    void* const b = FrameB();
    host.open(a, TOOL_ANALYSER, nullptr);
    constexpr int kThreads = 6;
    constexpr int kCalls = 500;
    // Every sender spins until `go` is set, so their addFrame calls overlap with the open, close
    // and language calls below.
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            const CanFrame frame = FrameWithId(static_cast<uint32_t>(t));
            for (int i = 0; i < kCalls; ++i) {
                // The direction alternates with the thread's parity; the line count below ignores
                // direction.
                host.addFrame(a, &frame, 1, t % 2);
                host.addFrame(b, &frame, 1, 0);
            }
        });
    }
    // Meanwhile the UI side opens and closes other tools and switches language.
    uint32_t channel[3] = {31, 0, 0};
    go = true;
    for (int i = 0; i < 50; ++i) {
        host.open(b, TOOL_ERROR_DISPLAY, channel);
        host.setLanguage(i % 2 ? 4 : 9);
        host.close(TOOL_ERROR_DISPLAY, b);
    }
    for (auto& sender : senders) sender.join();
    const std::string log = folder.Log("SandrelDLL.so");
    // 6 threads × 500 calls = 3000 lines for A. B has no analyser, so none of its frames may
    // appear.
    EXPECT_EQ(CountLines(log, "DBC_AddFrame " + Hex(a) + " count=1"), kThreads * kCalls);
    EXPECT_EQ(CountLines(log, "DBC_AddFrame " + Hex(b)), 0);
    EXPECT_EQ(CountLines(folder.Log("Tovrin.so"), "ED_OpenWnd"), 50);
}

TEST(Host, ConcurrentFirstUseLoadsEachPluginOnce)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    // Set before any plug-in is loaded, so each plug-in gets it once, at load time.
    host.setLanguage(9);
    void* const frame = FrameA();
    std::vector<std::thread> openers;
    for (int t = 0; t < 6; ++t) {
        openers.emplace_back([&, t] {
            uint32_t channel[3] = {31, 0, static_cast<uint32_t>(t)};
            host.open(frame, TOOL_ANALYSER, nullptr);
            // Odd threads (1, 3, 5) open the error display and even threads (0, 2, 4) open the
            // file sender, giving 3 opens each.
            host.open(frame, t % 2 ? TOOL_ERROR_DISPLAY : TOOL_FILE_SENDER, channel);
        });
    }
    for (auto& opener : openers) opener.join();
    const std::string analyser = folder.Log("SandrelDLL.so");
    EXPECT_EQ(CountLines(analyser, "DBC_OpenWnd"), 6);
    // Exactly one language line shows that six racing first opens loaded the analyser copy only
    // once.
    EXPECT_EQ(CountLines(analyser, "DBC_SetLanguage 9"), 1);
    EXPECT_EQ(CountLines(folder.Log("Tovrin.so"), "ED_OpenWnd"), 3);
    EXPECT_EQ(CountLines(folder.Log("Pellix.so"), "FSH_OpenWnd"), 3);
}

}  // namespace
