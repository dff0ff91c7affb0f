#include "name_share/Helpers.h"

#include "ProbeModule.h"
#include "kit/module_strings.h"
#include "kit/resources.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

namespace {

using testsupport::TempDir;

TEST(GetAppFolder, IsProgramFolderWithTrailingSlash)
{
    char exe[PATH_MAX] = {};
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
    EXPECT_EQ(std::string(out), std::string(resolved) + "/");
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
    installedString(pluginFile.c_str(), 5101, out, sizeof out);
    EXPECT_STREQ(out, "plug-in");
    EXPECT_EQ(name_share::LoadResString(5101), "program");
    installedString("", 5101, out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(name_share::LoadResString(5101), "program");
    kit::SetResourceManager(nullptr);
}

TEST(RunProgram, WaitsAndReportsExitCode)
{
    unsigned exitCode = 0;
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
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "$HOME;x"));
}

TEST(RunProgram, ProgramThatDoesNotStartFails)
{
    unsigned exitCode = 0;
    EXPECT_FALSE(name_share::RunProgram("/no/such/program", nullptr, nullptr, 5, TRUE, &exitCode));
    EXPECT_FALSE(name_share::RunProgram("/no/such/program", nullptr, nullptr, 5, FALSE, nullptr));
    EXPECT_FALSE(name_share::RunProgram("", nullptr, nullptr, 5, FALSE, nullptr));
}

}  // namespace
