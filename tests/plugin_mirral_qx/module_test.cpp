// The plug-in as the program loads it: plugin/plugin_mirral_qx.so copied into a program folder of
// the test's own and loaded beside the program's classes. It exports the eight functions only,
// keeps its files in its own folder, and its language never reaches the program's texts.
#include "ModalAnswers.h"
#include "QtApp.h"
#include "Resources.h"
#include "TempDir.h"

#include "kit/resources.h"
#include "name_share/Helpers.h"
#include "name_share/PluginChannel.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

using testsupport::Button;
using testsupport::TempDir;

// The string id the program's resources and the plug-in's box share for the no-board-information
// text.
constexpr unsigned kNoBoardInfo = 61528;

class LoadedPluginTest : public ::testing::Test {
protected:
    LoadedPluginTest()
    {
        // The Qt application and the program's resources are set up before the plug-in is loaded,
        // and the English file is placed beside the copied library.
        testsupport::App();
        LoadKorvaneResources();
        std::filesystem::create_directories(folder.path() / "plugin");
        std::filesystem::copy_file(PLUGIN_FILE, pluginFile);
        std::filesystem::copy_file(std::string(KORVANE_SOURCE_DIR) + "/dist/plugin/plugin_mirral_qx_English.xml",
                                   folder.file("plugin/plugin_mirral_qx_English.xml"));
        // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the plug-in's symbols
        // out of the global namespace. module stays null on failure, which each test checks first.
        module = dlopen(pluginFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    ~LoadedPluginTest() override
    {
        if (module) dlclose(module);
        // Drops the program language manager that a test may have installed.
        kit::SetResourceManager(nullptr);
    }

    template <typename F>
    F* Bind(const char* name)
    {
        // dlsym returns null for an unknown name, and the result is called directly, so only
        // exported names are bound.
        return reinterpret_cast<F*>(dlsym(module, name));
    }

    // The text of the plug-in's board-information box for a device that is not open.
    std::string NoBoardText()
    {
        PluginChannelState state{};
        // Device index 7 is never opened, so DevInfo shows the no-board box in the plug-in's
        // current language.
        PluginChannel channel{31, 7, 0, &state};
        EXPECT_EQ(Bind<PLUGIN_DevInfoFn>("PLUGIN_DevInfo")(&channel), 1);
        const std::vector<std::string> texts = answers.TakeTexts();
        // A wrong number of boxes yields a text such as "<0 boxes>", so the count shows in the
        // failure message.
        return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " boxes>";
    }

    // Declared before pluginFile, whose initializer uses it.
    TempDir folder;
    const std::string pluginFile = folder.file("plugin/plugin_mirral_qx.so");
    void* module = nullptr;
    testsupport::ModalAnswers answers;
};

TEST_F(LoadedPluginTest, ExportsTheEightFunctionsAndNothingElse)
{
    ASSERT_NE(module, nullptr) << dlerror();
    // nm -D --defined-only lists the dynamic symbols the library defines, one per line as address,
    // type and name.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("nm -D --defined-only " + pluginFile).c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        names.push_back(name);
    }
    // Sorted, so nm's output order does not matter.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PLUGIN_CloseChannel", "PLUGIN_DeleteChannel", "PLUGIN_DevInfo",
                                               "PLUGIN_Filter", "PLUGIN_OpenChannel", "PLUGIN_PrepareChannel",
                                               "PLUGIN_Reference", "PLUGIN_SetLanguage"}));
}

TEST_F(LoadedPluginTest, ItsLanguageAndTheProgramsStayApart)
{
    ASSERT_NE(module, nullptr) << dlerror();
    const std::string programText = name_share::LoadResString(kNoBoardInfo);
    ASSERT_EQ(programText, "此设备为非智能卡，没有板载信息。");
    // Before any switch, the plug-in's box uses the same built-in text as the program.
    EXPECT_EQ(NoBoardText(), programText);

    Bind<PLUGIN_SetLanguageFn>("PLUGIN_SetLanguage")("English.xml");
    EXPECT_EQ(NoBoardText(), "This device is not an intelligent adapter and has no board information.");
    // The plug-in's switch leaves the program's own text unchanged.
    EXPECT_EQ(name_share::LoadResString(kNoBoardInfo), programText);

    const std::string programLanguage =
        folder.write("language/English.xml", R"(<resource CompactMode="1"><string id="61528" value="program"/></resource>)");
    ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(programLanguage)));
    EXPECT_EQ(name_share::LoadResString(kNoBoardInfo), "program");
    EXPECT_EQ(NoBoardText(), "This device is not an intelligent adapter and has no board information.");

    // A missing file keeps the plug-in's English texts.
    Bind<PLUGIN_SetLanguageFn>("PLUGIN_SetLanguage")("Missing.xml");
    EXPECT_EQ(NoBoardText(), "This device is not an intelligent adapter and has no board information.");
}

TEST_F(LoadedPluginTest, KeepsItsSettingsInItsOwnFolder)
{
    ASSERT_NE(module, nullptr) << dlerror();
    PluginChannel channels[4]{};
    int32_t startFlag = -1;
    // Presses the built-in label of OK, which prepares the first free channel, index 0 channel 0.
    answers.OnNextDialog([](QWidget* modal) { Button(modal, "确定")->click(); });
    ASSERT_EQ(Bind<PLUGIN_PrepareChannelFn>("PLUGIN_PrepareChannel")(31, channels, &startFlag, nullptr), 1);
    EXPECT_EQ(Bind<PLUGIN_DeleteChannelFn>("PLUGIN_DeleteChannel")(&channels[0]), 1);
    EXPECT_EQ(channels[0].state, nullptr);
    // Unloaded before the folder is listed; module is nulled so the destructor does not close it a
    // second time.
    dlclose(module);
    module = nullptr;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        files.push_back(std::filesystem::relative(entry.path(), folder.path()).string());
    std::sort(files.begin(), files.end());
    // Only the ini file is added, and it sits in the plugin folder, not at the program folder's
    // root.
    EXPECT_EQ(files, (std::vector<std::string>{"plugin", "plugin/mirral-qx.ini", "plugin/plugin_mirral_qx.so",
                                               "plugin/plugin_mirral_qx_English.xml"}));
    // The stored defaults for index 0 channel 0, with CRLF line ends.
    EXPECT_EQ(TempDir::read(folder.file("plugin/mirral-qx.ini")),
              "[DevType31_DevIndex0_ChIndex0]\r\nCustom_Baud=0\r\nBaud=1000000\r\nMode=0\r\n");
}

}  // namespace
