#include "CANGlobal.h"
#include "HostLibrary.h"

#include "../morkett/HostFolder.h"

#include <gtest/gtest.h>

namespace {

void* const kFrame = reinterpret_cast<void*>(0x40);

// Every call a host binding makes; none may crash when something is missing.
void CallEverything(const CHostLibrary& host)
{
    const CanFrame frame{};
    uint32_t channel[3] = {31, 0, 1};
    host.SetLanguage(9);
    host.Open(kFrame, TOOL_ANALYSER, nullptr);
    host.Open(kFrame, TOOL_FILE_SENDER, channel);
    host.AddFrame(kFrame, &frame, 1, 1);
    host.Close(TOOL_ANALYSER, kFrame);
    host.Close(TOOL_FILE_SENDER, kFrame);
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
    host.Bind(FULL_PLUGIN_FILE);
    EXPECT_TRUE(host.IsLoaded());
    EXPECT_EQ(host.Open(kFrame, TOOL_RECORDER, nullptr), CI_OPEN_NOTHING_STARTED);
    CallEverything(host);
    host.Free();
    EXPECT_FALSE(host.IsLoaded());
}

TEST(HostLibrary, ProgramFolderHostReachesTheTools)
{
    HostFolder folder{"SandrelDLL.so", "Pellix.so"};
    CCANGlobal global(folder.Folder());
    global.BindHost();
    ASSERT_TRUE(global.m_host.IsLoaded());
    CallEverything(global.m_host);
    EXPECT_EQ(folder.Log("SandrelDLL.so"),
              "DBC_SetLanguage 9\nDBC_OpenWnd 0x40\nDBC_AddFrame 0x40 count=1 dir=1 id=0\nDBC_CloseWnd 0x40\n");
    EXPECT_EQ(folder.Log("Pellix.so"), "FSH_SetLanguage 9\nFSH_OpenWnd 0x40 31 0 1\nFSH_CloseWnd 0x40\n");
    global.m_host.Free();
    EXPECT_FALSE(global.m_host.IsLoaded());
    CallEverything(global.m_host);
}

}  // namespace
