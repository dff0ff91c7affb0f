// The shared object as the program loads it: from its folder, beside its ferrolink.ini.
#include "TempDir.h"
#include "ferrolink.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

namespace {

class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library is copied beside the test's own ferrolink.ini, whose [Type9] Channels=2 is
        // what the test later reads back.
        std::filesystem::copy_file(std::string(KORVANE_APP_DIR) + "/libferrolink.so",
                                   dir_.file("libferrolink.so"));
        dir_.write("ferrolink.ini", "[Virtual]\nPacing=0\n[Type9]\nChannels=2\n");
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with
        // dlerror's message; RTLD_LOCAL keeps the library's symbols out of the global scope.
        handle_ = dlopen(dir_.file("libferrolink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (handle_) dlclose(handle_);
    }

    template <typename Function>
    Function* Bind(const char* name)
    {
        // Yields nullptr when the name is not exported.
        return reinterpret_cast<Function*>(dlsym(handle_, name));
    }

    testsupport::TempDir dir_;
    void* handle_ = nullptr;
};

TEST_F(ExportsTest, EveryFunctionIsExportedAndReadsTheIniBesideTheLibrary)
{
    for (const char* name : {"VCI_OpenDevice", "VCI_CloseDevice", "VCI_InitCAN", "VCI_StartCAN",
                             "VCI_ResetCAN", "VCI_GetReceiveNum", "VCI_Receive", "VCI_Transmit",
                             "VCI_ReadBoardInfo", "VCI_ReadErrInfo", "VCI_SetReference"}) {
        EXPECT_NE(dlsym(handle_, name), nullptr) << name;
    }
    auto* open = Bind<decltype(VCI_OpenDevice)>("VCI_OpenDevice");
    auto* close = Bind<decltype(VCI_CloseDevice)>("VCI_CloseDevice");
    auto* boardInfo = Bind<decltype(VCI_ReadBoardInfo)>("VCI_ReadBoardInfo");
    // Type 9 is served by the [Type9] section written in SetUp.
    ASSERT_EQ(open(9, 1, 0), 1u);
    CanBoardInfo info{};
    ASSERT_EQ(boardInfo(9, 1, &info), 1u);
    EXPECT_EQ(info.canCount, 2);  // from the ini beside the library
    EXPECT_STREQ(info.hwType, "Virtual CAN");
    EXPECT_EQ(close(9, 1), 1u);
}

}  // namespace
