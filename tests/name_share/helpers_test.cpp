/*
 * Tests the helpers for the program folder, plain file names, the board information text, string
 * lookup through installed managers and module strings, and running programs. Cases that depend on
 * which module runs the code call into a probe copy loaded from a temporary folder.
 */
#include "name_share/Helpers.h"

#include "ProbeModule.h"
#include "kit/module_strings.h"
#include "kit/resources.h"
#include "name_share/BoardInfo.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

using testsupport::TempDir;

TEST(GetAppFolder, IsProgramFolderWithTrailingSlash)
{
    char exe[PATH_MAX] = {};
    // readlink adds no NUL; the zeroed buffer and size - 1 leave room for one.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string path = exe;
    EXPECT_EQ(name_share::GetAppFolder(), path.substr(0, path.rfind('/') + 1));
}

TEST(GetAppFolder, IsSharedObjectFolderInsideAPlugin)
{
    TempDir folder;
    ProbeModule probe(folder);
    char out[4096];
    probe.function<void(char*, int)>("probe_app_folder")(out, sizeof out);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(folder.path().c_str(), resolved), nullptr);
    // The probe's answer must be the folder with links resolved, plus a slash.
    EXPECT_EQ(std::string(out), std::string(resolved) + "/");
}

TEST(IsPlainFileName, TakesOnlyANameWithoutAFolderPart)
{
    for (const char* plain : {"English.xml", "a.b.c", "..x", "plugin_mirral_qx_Chinese.xml"})
        EXPECT_TRUE(name_share::IsPlainFileName(plain)) << plain;
    // Any slash, an empty name, . and .. are refused; other names with dots pass.
    for (const char* other : {"", ".", "..", "../English.xml", "/etc/passwd", "sub/English.xml", "x/"})
        EXPECT_FALSE(name_share::IsPlainFileName(other)) << other;
}

TEST(BoardInfoText, HeadingThenEightLabelledLinesWithFieldsCutAtTheirWidth)
{
    CanBoardInfo info{};
    info.hwVersion = 0x0212;
    info.fwVersion = 0x0105;
    info.driverVersion = 0x0100;
    info.libVersion = 0x1A0F;
    info.irq = 0x2B;
    info.canCount = 4;
    std::memcpy(info.serial, "SER-12345678901234567", sizeof info.serial);  // fills the field, no NUL
    std::memcpy(info.hwType, "Virtual CAN\0tail", 17);
    // Each label shows its id, making the order of ids 61529 to 61537 visible.
    const auto label = [](unsigned id) { return "<" + std::to_string(id) + ">"; };
    // Versions print the high byte in unpadded hex and the low byte as two hex digits, 0x1A0F
    // giving V1a.0f; irq prints as 0x2b; the full serial field yields 20 characters, and the
    // hardware type stops at its first NUL.
    EXPECT_EQ(name_share::BoardInfoText(info, label),
              "<61529>\n<61530>V2.12\n<61531>V1.05\n<61532>V1.00\n<61533>V1a.0f\n<61534>0x2b\n<61535>4"
              "\n<61536>SER-1234567890123456\n<61537>Virtual CAN");
}

TEST(LoadResString, FallsBackFromInstalledManagerToModuleToEmpty)
{
    TempDir folder;
    kit::SetModuleString(5001, "module text");
    kit::SetModuleString(5002, "module only");
    const auto file = folder.write("lang.xml", R"(<resource CompactMode="1"><string id="5001" value="installed text"/></resource>)");
    ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(file)));
    EXPECT_EQ(name_share::LoadResString(5001), "installed text");
    EXPECT_EQ(name_share::LoadResString(5002), "module only");
    EXPECT_EQ(name_share::LoadResString(5003), "");
    kit::SetResourceManager(nullptr);
    // Without a manager the module string shows again.
    EXPECT_EQ(name_share::LoadResString(5001), "module text");
}

TEST(LoadResString, EveryModuleHasItsOwnInstalledManager)
{
    TempDir folder;
    const auto programFile = folder.write("program.xml", R"(<resource CompactMode="1"><string id="5101" value="program"/></resource>)");
    const auto pluginFile = folder.write("plugin.xml", R"(<resource CompactMode="1"><string id="5101" value="plug-in"/></resource>)");
    ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(programFile)));
    ProbeModule probe(folder);
    char out[256];
    const auto installedString = probe.function<void(const char*, unsigned, char*, int)>("probe_installed_string");
    // The probe's own copy of the library installs plugin.xml; the program's manager still gives
    // program.
    installedString(pluginFile.c_str(), 5101, out, sizeof out);
    EXPECT_STREQ(out, "plug-in");
    EXPECT_EQ(name_share::LoadResString(5101), "program");
    // An empty path leaves the probe with no manager, and its lookup of 5101 finds nothing.
    installedString("", 5101, out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(name_share::LoadResString(5101), "program");
    kit::SetResourceManager(nullptr);
}

TEST(RunProgram, WaitsAndReportsExitCode)
{
    unsigned exitCode = 0;
    // Quotes make exit 7 one argument for -c; with waiting on, the exit code is reported.
    EXPECT_TRUE(name_share::RunProgram("/bin/sh", "-c \"exit 7\"", nullptr, 5, TRUE, &exitCode));
    EXPECT_EQ(exitCode, 7u);
}

TEST(RunProgram, RunsInGivenFolderWithoutShellExpansion)
{
    TempDir folder;
    unsigned exitCode = 1;
    // The argument reaches the program unexpanded: no shell interprets "$HOME" or ";".
    EXPECT_TRUE(name_share::RunProgram("/usr/bin/touch", "\"$HOME;x\"", folder.path().c_str(), 5, TRUE, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    // touch ran in folder, and the name kept $HOME and ; as typed.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "$HOME;x"));
}

TEST(RunProgram, ProgramThatDoesNotStartFails)
{
    unsigned exitCode = 0;
    EXPECT_FALSE(name_share::RunProgram("/no/such/program", nullptr, nullptr, 5, TRUE, &exitCode));
    // Fails whether or not it waits, and for an empty path too.
    EXPECT_FALSE(name_share::RunProgram("/no/such/program", nullptr, nullptr, 5, FALSE, nullptr));
    EXPECT_FALSE(name_share::RunProgram("", nullptr, nullptr, 5, FALSE, nullptr));
}

}  // namespace
