#include "HostFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

namespace {

void* const kFrameA = reinterpret_cast<void*>(0x10);
void* const kFrameB = reinterpret_cast<void*>(0x20);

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
    for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

struct ToolCase {
    const char* name;
    int kind;
    const char* file;
    const char* opened;
    const char* closed;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ToolKindTest : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolKindTest, OpenAndCloseReachThePlugin)
{
    const ToolCase& c = GetParam();
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    uint32_t channel[3] = {31, 2, 1};
    EXPECT_EQ(host.open(kFrameA, c.kind, c.kind == TOOL_ANALYSER ? nullptr : channel), CI_OPEN_STARTED);
    host.close(c.kind, kFrameA);
    EXPECT_EQ(folder.Log(c.file), std::string(c.opened) + "\n" + c.closed + "\n");
    for (const char* other : kAllTools) {
        if (std::string(other) != c.file) {
            EXPECT_EQ(folder.Log(other), "") << other << " loaded";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ToolKindTest,
    testing::Values(ToolCase{"analyser", TOOL_ANALYSER, "SandrelDLL.so", "DBC_OpenWnd 0x10", "DBC_CloseWnd 0x10"},
                    ToolCase{"error_display", TOOL_ERROR_DISPLAY, "Tovrin.so", "ED_OpenWnd 0x10 31 2 1",
                             "ED_CloseWnd 0x10"},
                    ToolCase{"file_sender", TOOL_FILE_SENDER, "Pellix.so", "FSH_OpenWnd 0x10 31 2 1",
                             "FSH_CloseWnd 0x10"}),
    [](const auto& info) { return info.param.name; });

TEST(Host, UnknownKindsStartNothing)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    for (int kind : {5, -1}) {
        const char result = host.open(kFrameA, kind, nullptr);
        EXPECT_NE(result, CI_OPEN_STARTED) << kind;
        EXPECT_NE(result, CI_OPEN_FILE_IN_USE) << kind;
        host.close(kind, kFrameA);
    }
    // A channel tool without its channel parameter opens nothing.
    EXPECT_EQ(host.open(kFrameA, TOOL_ERROR_DISPLAY, nullptr), CI_OPEN_NOTHING_STARTED);
    for (const char* tool : {"SandrelDLL.so", "Pellix.so"}) EXPECT_EQ(folder.Log(tool), "") << tool;
}

TEST(Host, MissingPluginsDoNothing)
{
    HostFolder folder{};
    LoadedHost host(folder);
    uint32_t channel[3] = {4, 0, 0};
    host.setLanguage(9);
    EXPECT_EQ(host.open(kFrameA, TOOL_ANALYSER, nullptr), CI_OPEN_NOTHING_STARTED);
    EXPECT_EQ(host.open(kFrameA, TOOL_FILE_SENDER, channel), CI_OPEN_NOTHING_STARTED);
    const CanFrame frame = FrameWithId(1);
    host.addFrame(kFrameA, &frame, 1, 0);
    host.close(TOOL_ANALYSER, kFrameA);
    host.close(TOOL_FILE_SENDER, kFrameA);
}

TEST(Host, FramesReachOnlyAnOpenAnalyser)
{
    HostFolder folder{"SandrelDLL.so"};
    LoadedHost host(folder);
    const CanFrame frames[2] = {FrameWithId(0x123), FrameWithId(0x124)};
    host.addFrame(kFrameA, frames, 2, 0);  // before opening
    host.open(kFrameA, TOOL_ANALYSER, nullptr);
    host.addFrame(kFrameA, frames, 2, 1);
    host.addFrame(kFrameB, frames, 2, 0);  // a frame the host does not know
    host.addFrame(kFrameA, frames, 0, 0);
    host.addFrame(kFrameA, nullptr, 2, 0);
    host.close(TOOL_ANALYSER, kFrameA);
    host.addFrame(kFrameA, frames, 1, 0);  // after closing
    EXPECT_EQ(folder.Log("SandrelDLL.so"),
              "DBC_OpenWnd 0x10\nDBC_AddFrame 0x10 count=2 dir=1 id=123\nDBC_CloseWnd 0x10\n");
}

TEST(Host, LanguageReachesLoadedAndLaterPlugins)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    uint32_t channel[3] = {31, 0, 0};
    host.setLanguage(9);
    host.open(kFrameA, TOOL_ANALYSER, nullptr);
    host.setLanguage(4);
    host.open(kFrameA, TOOL_ERROR_DISPLAY, channel);
    EXPECT_EQ(folder.Log("SandrelDLL.so"), "DBC_SetLanguage 9\nDBC_OpenWnd 0x10\nDBC_SetLanguage 4\n");
    EXPECT_EQ(folder.Log("Tovrin.so"), "ED_SetLanguage 4\nED_OpenWnd 0x10 31 0 0\n");
    EXPECT_EQ(folder.Log("Pellix.so"), "");
}

LoadedHost* reentrantHost = nullptr;

// From inside the plug-in, for frames of window A: pass a frame for window B and close A.
void CallHostBack(const char* call, void* frame)
{
    if (std::string(call) != "DBC_AddFrame" || frame != kFrameA) return;
    const CanFrame again = FrameWithId(0x7FF);
    reentrantHost->addFrame(kFrameB, &again, 1, 0);
    reentrantHost->close(TOOL_ANALYSER, frame);
}

TEST(Host, PluginMayCallBackIntoTheHost)
{
    HostFolder folder{"SandrelDLL.so"};
    LoadedHost host(folder);
    reentrantHost = &host;
    host.open(kFrameA, TOOL_ANALYSER, nullptr);
    host.open(kFrameB, TOOL_ANALYSER, nullptr);
    folder.SetCallback("SandrelDLL.so", CallHostBack);
    const CanFrame frame = FrameWithId(1);
    host.addFrame(kFrameA, &frame, 1, 0);
    folder.SetCallback("SandrelDLL.so", nullptr);
    EXPECT_EQ(folder.Log("SandrelDLL.so"),
              "DBC_OpenWnd 0x10\nDBC_OpenWnd 0x20\nDBC_AddFrame 0x10 count=1 dir=0 id=1\n"
              "DBC_AddFrame 0x20 count=1 dir=0 id=7ff\nDBC_CloseWnd 0x10\n");
}

TEST(Host, FramesFromSeveralThreads)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so"};
    LoadedHost host(folder);
    host.open(kFrameA, TOOL_ANALYSER, nullptr);
    constexpr int kThreads = 6;
    constexpr int kCalls = 500;
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            const CanFrame frame = FrameWithId(static_cast<uint32_t>(t));
            for (int i = 0; i < kCalls; ++i) {
                host.addFrame(kFrameA, &frame, 1, t % 2);
                host.addFrame(kFrameB, &frame, 1, 0);
            }
        });
    }
    // Meanwhile the UI side opens and closes other tools and switches language.
    uint32_t channel[3] = {31, 0, 0};
    go = true;
    for (int i = 0; i < 50; ++i) {
        host.open(kFrameB, TOOL_ERROR_DISPLAY, channel);
        host.setLanguage(i % 2 ? 4 : 9);
        host.close(TOOL_ERROR_DISPLAY, kFrameB);
    }
    for (auto& sender : senders) sender.join();
    const std::string log = folder.Log("SandrelDLL.so");
    EXPECT_EQ(CountLines(log, "DBC_AddFrame 0x10 count=1"), kThreads * kCalls);
    EXPECT_EQ(CountLines(log, "DBC_AddFrame 0x20"), 0);
    EXPECT_EQ(CountLines(folder.Log("Tovrin.so"), "ED_OpenWnd"), 50);
}

TEST(Host, ConcurrentFirstUseLoadsEachPluginOnce)
{
    HostFolder folder{"SandrelDLL.so", "Tovrin.so", "Pellix.so"};
    LoadedHost host(folder);
    host.setLanguage(9);
    std::vector<std::thread> openers;
    for (int t = 0; t < 6; ++t) {
        openers.emplace_back([&, t] {
            uint32_t channel[3] = {31, 0, static_cast<uint32_t>(t)};
            host.open(kFrameA, TOOL_ANALYSER, nullptr);
            host.open(kFrameA, t % 2 ? TOOL_ERROR_DISPLAY : TOOL_FILE_SENDER, channel);
        });
    }
    for (auto& opener : openers) opener.join();
    const std::string analyser = folder.Log("SandrelDLL.so");
    EXPECT_EQ(CountLines(analyser, "DBC_OpenWnd"), 6);
    EXPECT_EQ(CountLines(analyser, "DBC_SetLanguage 9"), 1);
    EXPECT_EQ(CountLines(folder.Log("Tovrin.so"), "ED_OpenWnd"), 3);
    EXPECT_EQ(CountLines(folder.Log("Pellix.so"), "FSH_OpenWnd"), 3);
}

}  // namespace
