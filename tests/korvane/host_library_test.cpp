/*
 * Tests CHostLibrary, which binds a shared object by path and forwards SetLanguage, Open, AddFrame
 * and Close to it until Free unloads it. Every call must do nothing when the object is absent,
 * when it lacks the functions, or after Free; Open then returns CI_OPEN_NOTHING_STARTED. With the
 * two plug-ins of a host folder bound through CCANGlobal, each plug-in's log shows which calls
 * reached it and with what arguments.
 */
#include "CANGlobal.h"
#include "HostLibrary.h"

#include "../morkett/HostFolder.h"
#include "MessageProbe.h"
#include "QtApp.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A non-null placeholder handle for the cases where no plug-in function can be reached.
void* const kFrame = reinterpret_cast<void*>(0x40);

// Every call a host binding makes on the channel frame; none may crash when something is
// missing.
void CallEverything(const CHostLibrary& host, void* frame = kFrame)
{
    const CanFrame canFrame{};
    // These three values reappear as " 31 0 1" in the file-sender plug-in's log.
    uint32_t channel[3] = {31, 0, 1};
    host.SetLanguage(9);
    host.Open(frame, TOOL_ANALYSER, nullptr);
    host.Open(frame, TOOL_FILE_SENDER, channel);
    host.AddFrame(frame, &canFrame, 1, 1);
    host.Close(TOOL_ANALYSER, frame);
    host.Close(TOOL_FILE_SENDER, frame);
}

TEST(HostLibrary, MissingLibraryMakesEveryCallANoOp)
{
    HostFolder folder{};
    CHostLibrary host;
    host.Bind(folder.Folder() + "absent.so");
    EXPECT_FALSE(host.IsLoaded());
    EXPECT_EQ(host.Open(kFrame, TOOL_RECORDER, nullptr), CI_OPEN_NOTHING_STARTED);
    CallEverything(host);
}

TEST(HostLibrary, LibraryWithoutTheFunctionsMakesEveryCallANoOp)
{
    // A shared object with none of the four functions.
    HostFolder folder{};
    CHostLibrary host;
    // This object loads, so IsLoaded is true, yet no call may find a function to forward to.
    host.Bind(FULL_PLUGIN_FILE);
    EXPECT_TRUE(host.IsLoaded());
    EXPECT_EQ(host.Open(kFrame, TOOL_RECORDER, nullptr), CI_OPEN_NOTHING_STARTED);
    CallEverything(host);
    host.Free();
    EXPECT_FALSE(host.IsLoaded());
}

// The host opens its tool plug-ins on a living channel frame only.
TEST(HostLibrary, ProgramFolderHostReachesTheTools)
{
    testsupport::App();
    testsupport::MessageProbe channelFrame;
    void* const frame = channelFrame.GetSafeHwnd();
    char handle[32];
    // Printed with %p, in the same form the plug-in logs use, so the expected lines can be built
    // from the real handle.
    std::snprintf(handle, sizeof handle, "%p", frame);
    const std::string h = handle;
    HostFolder folder{"SandrelDLL.so", "Pellix.so"};
    CCANGlobal global(folder.Folder());
    global.BindHost();
    ASSERT_TRUE(global.m_host.IsLoaded());
    CallEverything(global.m_host, frame);
    // SetLanguage reaches both plug-ins. Analyser calls reach only SandrelDLL, including AddFrame
    // with the zeroed frame (id=0), and file-sender calls reach only Pellix, along with the
    // channel values.
    EXPECT_EQ(folder.Log("SandrelDLL.so"), "DBC_SetLanguage 9\nDBC_OpenWnd " + h + "\nDBC_AddFrame " + h +
                                               " count=1 dir=1 id=0\nDBC_CloseWnd " + h + "\n");
    EXPECT_EQ(folder.Log("Pellix.so"), "FSH_SetLanguage 9\nFSH_OpenWnd " + h + " 31 0 1\nFSH_CloseWnd " + h + "\n");
    global.m_host.Free();
    EXPECT_FALSE(global.m_host.IsLoaded());
    // After Free, the same calls must run without crashing.
    CallEverything(global.m_host, frame);
}

}  // namespace
