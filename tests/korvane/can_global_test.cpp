/*
 * Tests CCANGlobal, the program-wide state built on a program folder. This covers the device
 * registry read from cfg.ini with plug-in libraries bound per device, and the LastSet values and
 * send-list rows read from korvane.ini and written back when the object is destroyed. It also
 * covers the checksummed channel set-up and the per-type open counts and channel bitmaps. Each
 * test makes its own temporary folder through ProgramFolder, writes the input files, constructs
 * CCANGlobal on it, and then either reads members or destroys the object and reads the saved file.
 */
#include "CANGlobal.h"

#include "TempDir.h"
#include "TempProgramFolder.h"
#include "kit/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;

// An untouched send-list row as saved: enabled 0, then 48 hex digits for the frame's 24 bytes,
// holding id and timestamp 0, dataLen 8 and data bytes 00 to 07.
constexpr const char* kDefaultRow = "0|000000000000000000000000080001020304050607000000";

// A temporary program folder for one CCANGlobal.
class ProgramFolder {
public:
    const std::string& Folder() const { return folder_; }
    void Write(const char* name, const std::string& text) const { dir_.write(name, text); }
    std::string Read(const char* name) const { return TempDir::read(dir_.file(name)); }
    std::string KorvaneIni() const { return dir_.file("korvane.ini"); }
    void AddPlugin(const char* source, const char* name) const
    {
        // Plug-ins go into a plugin subfolder, where the registry's fourth field is looked up.
        std::filesystem::create_directories(dir_.path() / "plugin");
        std::filesystem::copy_file(source, dir_.path() / "plugin" / name);
    }
    // The value a destroyed CCANGlobal wrote for key of section LastSet.
    std::string Saved(const std::string& key) const
    {
        std::string value;
        // A key that was never written reads back as an empty string.
        kit::ReadProfileString(KorvaneIni(), "LastSet", key, value);
        return value;
    }

private:
    TempDir dir_;
    // Members initialise in declaration order, so dir_ exists before the program folder is made
    // inside it.
    const std::string folder_ = testsupport::MakeProgramFolder(dir_);
};

// One line per device: the four registry fields, whether a library is loaded, and whether
// CCANGlobal treats the device as direct.
std::string Describe(const DeviceRecord& d)
{
    std::ostringstream text;
    text << d.name << "|" << d.devType << "|" << d.channelCount << "|" << d.pluginFile << "|"
         << (d.module ? "loaded" : "none") << (CCANGlobal::IsDirectDevice(&d) ? "|direct" : "|plugin");
    return text.str();
}

std::vector<std::string> DescribeDevices(CCANGlobal& global)
{
    std::vector<std::string> devices;
    for (int i = 0; i < global.GetDeviceCount(); ++i) devices.push_back(Describe(*global.GetDevice(i)));
    return devices;
}

// ---- Device registry -------------------------------------------------------------------

struct RegistryCase {
    const char* name;
    std::string cfg;  // empty: no cfg.ini
    std::vector<std::string> devices;
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class RegistryTest : public testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryTest, RegistersLinesWithAPluginField)
{
    ProgramFolder folder;
    if (!GetParam().cfg.empty()) folder.Write("cfg.ini", GetParam().cfg);
    CCANGlobal global(folder.Folder());
    EXPECT_EQ(DescribeDevices(global), GetParam().devices);
}

// A line is registered only with at least four bar-separated fields and a non-empty fourth. Blanks
// are trimmed and extra fields ignored. Numbers come from leading digits, with non-numbers as 0:
// 99999999999 becomes 2147483647, a channel count of 1000 becomes 32 and -2 becomes 0. Keys
// missing below COUNT are skipped, keys above it ignored, and a negative or non-numeric COUNT
// registers nothing. Paths leaving the folder are recorded but not loaded.
INSTANTIATE_TEST_SUITE_P(
    Lines, RegistryTest,
    testing::Values(
        RegistryCase{"no_file", "", {}},
        RegistryCase{"no_count", "[DEVICEINFO]\n1=Dev|4|2|p.so\n", {}},
        RegistryCase{"fourth_field_decides", "[DEVICEINFO]\nCOUNT=2\n1=Dev A|3|2|\n2=Dev B|31|4|none.dll\n",
                     {"Dev B|31|4|none.dll|none|direct"}},
        RegistryCase{"blanks_and_extra_fields", "[DEVICEINFO]\nCOUNT=1\n1= Dev C | 4 | 2 | p.dll | x \n",
                     {"Dev C|4|2|p.dll|none|direct"}},
        RegistryCase{"missing_middle_key", "[DEVICEINFO]\nCOUNT=3\n1=A|1|1|a.so\n3=C|3|3|c.so\n",
                     {"A|1|1|a.so|none|direct", "C|3|3|c.so|none|direct"}},
        RegistryCase{"keys_beyond_count_ignored", "[DEVICEINFO]\nCOUNT=1\n1=A|1|1|a.so\n2=B|2|2|b.so\n",
                     {"A|1|1|a.so|none|direct"}},
        RegistryCase{"no_separators", "[DEVICEINFO]\nCOUNT=2\n1=JustAName\n2=A|B|C\n", {}},
        RegistryCase{"numbers_not_numbers", "[DEVICEINFO]\nCOUNT=1\n1=X|abc|7x|p.so\n", {"X|0|7|p.so|none|direct"}},
        RegistryCase{"negative_and_huge_numbers", "[DEVICEINFO]\nCOUNT=2\n1=N|-3|-2|p.so\n2=H|99999999999|1000|p.so\n",
                     {"N|-3|0|p.so|none|direct", "H|2147483647|32|p.so|none|direct"}},
        RegistryCase{"negative_count", "[DEVICEINFO]\nCOUNT=-5\n1=A|1|1|a.so\n", {}},
        RegistryCase{"count_not_a_number", "[DEVICEINFO]\nCOUNT=many\n1=A|1|1|a.so\n", {}},
        RegistryCase{"plugin_outside_its_folder", "[DEVICEINFO]\nCOUNT=2\n1=U|1|1|../up.so\n2=R|1|1|/lib/x.so\n",
                     {"U|1|1|../up.so|none|direct", "R|1|1|/lib/x.so|none|direct"}}),
    [](const auto& info) { return info.param.name; });

TEST(Registry, HugeCountStopsAtTheBound)
{
    ProgramFolder folder;
    // COUNT is huge, but reading stops at key 1000: B at 1000 is registered and C at 1001 is not.
    // The time check shows that the bound keeps the loop short.
    folder.Write("cfg.ini", "[DEVICEINFO]\nCOUNT=2000000000\n1=A|1|1|a.so\n1000=B|2|2|b.so\n1001=C|3|3|c.so\n");
    const auto start = std::chrono::steady_clock::now();
    CCANGlobal global(folder.Folder());
    EXPECT_EQ(DescribeDevices(global), (std::vector<std::string>{"A|1|1|a.so|none|direct", "B|2|2|b.so|none|direct"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

// ---- Plug-in binding -------------------------------------------------------------------

class PluginBindingTest : public testing::Test {
protected:
    PluginBindingTest()
    {
        // full.so has every export and partial.so only some; text.so is not a shared object and
        // gone.so does not exist, so each binding outcome appears once.
        folder.AddPlugin(FULL_PLUGIN_FILE, "full.so");
        folder.AddPlugin(PARTIAL_PLUGIN_FILE, "partial.so");
        folder.Write("plugin/text.so", "not a shared object\n");
        folder.Write("cfg.ini",
                     "[DEVICEINFO]\nCOUNT=4\n1=Full|31|4|full.so\n2=Partial|20|2|partial.so\n3=Text|21|1|text.so\n"
                     "4=Gone|22|1|gone.so\n");
    }
    ProgramFolder folder;
};

TEST_F(PluginBindingTest, BindsTheExportsEachPluginHas)
{
    CCANGlobal global(folder.Folder());
    // Only Full reads as a plug-in device: Partial's library loads, yet with exports missing it
    // stays direct.
    ASSERT_EQ(DescribeDevices(global),
              (std::vector<std::string>{"Full|31|4|full.so|loaded|plugin", "Partial|20|2|partial.so|loaded|direct",
                                        "Text|21|1|text.so|none|direct", "Gone|22|1|gone.so|none|direct"}));
    const DeviceRecord& full = *global.GetDevice(0);
    PluginChannel channel{31, 0, 3, nullptr};
    ASSERT_TRUE(full.PLUGIN_PrepareChannel && full.PLUGIN_OpenChannel && full.PLUGIN_CloseChannel &&
                full.PLUGIN_DeleteChannel && full.PLUGIN_Filter && full.PLUGIN_DevInfo && full.PLUGIN_Reference &&
                full.PLUGIN_SetLanguage);
    EXPECT_EQ(full.PLUGIN_OpenChannel(&channel), 103);
    EXPECT_EQ(full.PLUGIN_DevInfo(&channel), 1003);

    const DeviceRecord& partial = *global.GetDevice(1);
    EXPECT_TRUE(partial.PLUGIN_PrepareChannel && partial.PLUGIN_DevInfo && partial.PLUGIN_SetLanguage);
    EXPECT_FALSE(partial.PLUGIN_OpenChannel || partial.PLUGIN_CloseChannel || partial.PLUGIN_DeleteChannel ||
                 partial.PLUGIN_Filter || partial.PLUGIN_Reference);
    PluginChannel four[4]{};
    int32_t start = 0;
    EXPECT_EQ(partial.PLUGIN_PrepareChannel(20, four, &start, nullptr), 2);
    EXPECT_EQ(four[3].devType, 20);

    for (int i : {2, 3}) {
        const DeviceRecord& none = *global.GetDevice(i);
        EXPECT_FALSE(none.PLUGIN_PrepareChannel || none.PLUGIN_DevInfo || none.PLUGIN_SetLanguage) << none.name;
    }
    global.FreePlugins();
}

TEST_F(PluginBindingTest, LoadPluginKeepsABoundRecordAndFreePluginsUnbinds)
{
    CCANGlobal global(folder.Folder());
    DeviceRecord& full = *global.GetDevice(0);
    void* module = full.module;
    // LoadPlugin on an already bound record returns TRUE and keeps the same module handle.
    EXPECT_EQ(global.LoadPlugin(full), TRUE);
    EXPECT_EQ(full.module, module);
    // A library file that does not exist gives FALSE.
    EXPECT_EQ(global.LoadPlugin(*global.GetDevice(3)), FALSE);

    // After FreePlugins no record has a module or bound exports, and every device reads as direct.
    global.FreePlugins();
    for (int i = 0; i < global.GetDeviceCount(); ++i) {
        const DeviceRecord& device = *global.GetDevice(i);
        EXPECT_EQ(device.module, nullptr);
        EXPECT_FALSE(device.PLUGIN_PrepareChannel || device.PLUGIN_OpenChannel || device.PLUGIN_SetLanguage);
        EXPECT_EQ(CCANGlobal::IsDirectDevice(&device), TRUE);
    }
    // Indices outside 0 to count-1 give nullptr.
    EXPECT_EQ(global.GetDevice(4), nullptr);
    EXPECT_EQ(global.GetDevice(-1), nullptr);
}

// ---- LastSet ---------------------------------------------------------------------------

struct LastSetCase {
    const char* name;
    std::string ini;  // empty: no korvane.ini
    std::vector<int> values;  // ShowIDFmt, ShowIDType, ShowBuffer, ShowOriginalTime, Type, Index
};

void PrintTo(const LastSetCase& c, std::ostream* os) { *os << c.name; }

class LastSetTest : public testing::TestWithParam<LastSetCase> {};

TEST_P(LastSetTest, ReadsValuesOrDefaults)
{
    ProgramFolder folder;
    if (!GetParam().ini.empty()) folder.Write("korvane.ini", GetParam().ini);
    CCANGlobal global(folder.Folder());
    EXPECT_EQ((std::vector<int>{global.ShowIDFmt, global.ShowIDType, global.ShowBuffer, global.ShowOriginalTime,
                                global.Type, global.Index}),
              GetParam().values);
}

// Missing, empty or non-numeric values keep their defaults, and " 5" reads as 5. ShowIDFmt,
// ShowOriginalTime and Type are kept whatever their value. A ShowIDType of 5 or -1 falls back to
// 2, and a ShowBuffer of 0 or 2500001 falls back to 3000, while 2500000 is kept.
INSTANTIATE_TEST_SUITE_P(
    Files, LastSetTest,
    testing::Values(
        LastSetCase{"no_file", "", {0, 2, 3000, 1, -1, -1}},
        LastSetCase{"all_given",
                    "[LastSet]\nShowIDFmt=1\nShowIDType=0\nShowBuffer=12345\nShowOriginalTime=0\nType=31\nIndex=2\n",
                    {1, 0, 12345, 0, 31, 2}},
        LastSetCase{"empty_and_not_numbers", "[LastSet]\nShowIDFmt=\nShowIDType=x\nType=abc\nIndex= 5\n",
                    {0, 2, 3000, 1, -1, 5}},
        LastSetCase{"unchecked_values_kept", "[LastSet]\nShowIDFmt=-7\nShowOriginalTime=42\nType=99999\n",
                    {-7, 2, 3000, 42, 99999, -1}},
        LastSetCase{"display_values_out_of_range", "[LastSet]\nShowIDType=5\nShowBuffer=2500001\n",
                    {0, 2, 3000, 1, -1, -1}},
        LastSetCase{"buffer_limits", "[LastSet]\nShowIDType=-1\nShowBuffer=0\n", {0, 2, 3000, 1, -1, -1}},
        LastSetCase{"buffer_upper_limit", "[LastSet]\nShowBuffer=2500000\n", {0, 2, 2500000, 1, -1, -1}}),
    [](const auto& info) { return info.param.name; });

// Destroying the object writes the whole LastSet section with CRLF line ends: the six values, then
// one SendFrm row per entry. Untouched rows are saved as kDefaultRow, and row 99 is saved with
// enabled 1.
TEST(LastSet, SavesEveryValueAndAllRowsInOrder)
{
    ProgramFolder folder;
    {
        CCANGlobal global(folder.Folder());
        global.ShowBuffer = 12345;
        global.ShowIDFmt = 1;
        global.Type = 31;
        global.m_sendList[99].enabled = 1;
    }
    std::string expected = "[LastSet]\r\nShowIDFmt=1\r\nShowIDType=2\r\nShowBuffer=12345\r\nShowOriginalTime=1\r\n"
                           "Type=31\r\nIndex=-1\r\n";
    for (int row = 0; row < 99; ++row) expected += "SendFrm" + std::to_string(row) + "=" + kDefaultRow + "\r\n";
    expected += "SendFrm99=1|000000000000000000000000080001020304050607000000\r\n";
    EXPECT_EQ(folder.Read("korvane.ini"), expected);
}

// The files moved into folder (an atomic replace ends with one) while action runs, by name.
std::vector<std::string> FilesReplacedDuring(const std::string& folder, const std::function<void()>& action)
{
    // Non-blocking, so the drain loop below ends as soon as read finds no more events.
    const int watch = inotify_init1(IN_NONBLOCK);
    EXPECT_GE(watch, 0);
    // Only IN_MOVED_TO is watched: a file renamed into place, which ends an atomic replace, gives
    // one event per replace.
    inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO);
    action();
    std::vector<std::string> names;
    // Aligned for inotify_event so records can be read in place. Each record is followed by its
    // name bytes, which is why the cursor advances by sizeof(inotify_event) plus len.
    alignas(inotify_event) char events[65536];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            names.emplace_back(event->len ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    return names;
}

TEST(LastSet, ExitWritesTheSettingsFileOnce)
{
    ProgramFolder folder;
    folder.Write("korvane.ini", "[LastSet]\nShowBuffer=77\n");
    auto global = std::make_unique<CCANGlobal>(folder.Folder());
    const std::vector<std::string> replaced = FilesReplacedDuring(folder.Folder(), [&] { global.reset(); });
    // A single replace means all values and rows were written together, not key by key.
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), "korvane.ini"), 1);
    // 77 lies inside the accepted range, so the value read at start is written back unchanged.
    EXPECT_EQ(folder.Saved("ShowBuffer"), "77");
    EXPECT_EQ(folder.Saved("SendFrm99"), kDefaultRow);
}

// ---- Send list -------------------------------------------------------------------------

struct SendListCase {
    const char* name;
    std::string value;  // of SendFrm0
    std::string saved;  // SendFrm0 as written back at exit
};

void PrintTo(const SendListCase& c, std::ostream* os) { *os << c.name; }

class SendListTest : public testing::TestWithParam<SendListCase> {};

TEST_P(SendListTest, ReadsRowAndWritesItBack)
{
    ProgramFolder folder;
    folder.Write("korvane.ini", "[LastSet]\nSendFrm0=" + GetParam().value + "\n");
    { CCANGlobal global(folder.Folder()); }
    EXPECT_EQ(folder.Saved("SendFrm0"), GetParam().saved);
}

// Hex digits after the bar fill the frame's bytes in order, two per byte, and are saved in upper
// case. An odd last digit is dropped, and a pair with a non-hex character keeps its byte: zz02g1
// sets only byte 1. Signs are not digits, only the first 48 digits are used, and the field ends at
// the next bar. With no bar the frame stays default, and a non-numeric enabled reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, SendListTest,
    testing::Values(
        SendListCase{"two_bytes", "1|0102", "1|010200000000000000000000080001020304050607000000"},
        SendListCase{"odd_last_digit_ignored", "1|010", "1|010000000000000000000000080001020304050607000000"},
        SendListCase{"non_hex_pair_keeps_byte", "1|zz02g1", "1|000200000000000000000000080001020304050607000000"},
        SendListCase{"signs_are_not_digits", "0|+1-1", kDefaultRow},
        SendListCase{"lower_case_digits", "3|abcdef", "3|ABCDEF000000000000000000080001020304050607000000"},
        SendListCase{"only_48_digits_used", "0|" + std::string(500, 'F'), "0|" + std::string(48, 'F')},
        SendListCase{"second_field_ends_at_bar", "1|0102|FFFF", "1|010200000000000000000000080001020304050607000000"},
        SendListCase{"no_bar_keeps_frame", "7", "7|000000000000000000000000080001020304050607000000"},
        SendListCase{"enabled_not_a_number", "abc|0102", "0|010200000000000000000000080001020304050607000000"},
        SendListCase{"negative_enabled", "-1|", "-1|000000000000000000000000080001020304050607000000"},
        SendListCase{"whole_frame",
                     "1|78563412EFBEADDE0103010108A0A1A2A3A4A5A6A7FFFFFF",
                     "1|78563412EFBEADDE0103010108A0A1A2A3A4A5A6A7FFFFFF"}),
    [](const auto& info) { return info.param.name; });

// Each field is stored low byte first: 78563412 gives id 0x12345678 and EFBEADDE gives timestamp
// 0xDEADBEEF. Then come one byte each for hasTimestamp, sendType, isRemote, isExtended and
// dataLen, eight data bytes and three reserved. SendFrm1's 0102 gives id 0x201.
TEST(SendList, WholeFrameFieldsInByteOrder)
{
    ProgramFolder folder;
    folder.Write("korvane.ini", "[LastSet]\nSendFrm0=1|78563412EFBEADDE0103010108A0A1A2A3A4A5A6A7FFFFFF\n"
                                "SendFrm1=0|0102\n");
    CCANGlobal global(folder.Folder());
    const SendListEntry& row = global.m_sendList[0];
    EXPECT_EQ(row.enabled, 1);
    EXPECT_EQ(row.frame.id, 0x12345678u);
    EXPECT_EQ(row.frame.timestamp, 0xDEADBEEFu);
    EXPECT_EQ(row.frame.hasTimestamp, 1);
    EXPECT_EQ(row.frame.sendType, 3);
    EXPECT_EQ(row.frame.isRemote, 1);
    EXPECT_EQ(row.frame.isExtended, 1);
    EXPECT_EQ(row.frame.dataLen, 8);
    EXPECT_EQ(row.frame.data[0], 0xA0);
    EXPECT_EQ(row.frame.data[7], 0xA7);
    EXPECT_EQ(row.frame.reserved[2], 0xFF);
    EXPECT_EQ(global.m_sendList[1].frame.id, 0x201u);
}

struct StopCase {
    const char* name;
    std::string ini;
    int rowsRead;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SendListStopTest : public testing::TestWithParam<StopCase> {};

// In three_rows, rows 0 to 2 are read and SendFrm4 is never reached because SendFrm3 is missing.
// Rows past the stop keep enabled 0 and are saved as kDefaultRow.
TEST_P(SendListStopTest, ReadsUntilTheFirstMissingOrEmptyKey)
{
    ProgramFolder folder;
    folder.Write("korvane.ini", GetParam().ini);
    {
        CCANGlobal global(folder.Folder());
        for (int row = 0; row < CCANGlobal::kSendListRows; ++row)
            EXPECT_EQ(global.m_sendList[static_cast<std::size_t>(row)].enabled, row < GetParam().rowsRead ? 1 : 0)
                << row;
    }
    for (int row = GetParam().rowsRead; row < CCANGlobal::kSendListRows; ++row)
        EXPECT_EQ(folder.Saved("SendFrm" + std::to_string(row)), kDefaultRow) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SendListStopTest,
    testing::Values(StopCase{"gap_after_first", "[LastSet]\nSendFrm0=1|\nSendFrm2=1|\n", 1},
                    StopCase{"empty_first", "[LastSet]\nSendFrm0=\nSendFrm1=1|\n", 0},
                    StopCase{"three_rows", "[LastSet]\nSendFrm0=1|\nSendFrm1=1|\nSendFrm2=1|\nSendFrm4=1|\n", 3}),
    [](const auto& info) { return info.param.name; });

// ---- Last channel set-up ---------------------------------------------------------------

struct InitConfigCase {
    const char* name;
    std::string ini;  // empty: no korvane.ini
};

void PrintTo(const InitConfigCase& c, std::ostream* os) { *os << c.name; }

class InitConfigDefaultTest : public testing::TestWithParam<InitConfigCase> {};

// Each case lacks a usable GenCANInitCfg: no file or key, a checksum of 0x89 instead of 0x88, only
// 15 data bytes, or a non-hex pair. All must give the default set-up.
TEST_P(InitConfigDefaultTest, GivesTheDefaultSetUp)
{
    ProgramFolder folder;
    if (!GetParam().ini.empty()) folder.Write("korvane.ini", GetParam().ini);
    CCANGlobal global(folder.Folder());
    CanInitConfig config{};
    // Filled with 0x5A, so any field ReadInitConfig leaves unset shows up as wrong.
    std::memset(&config, 0x5A, sizeof config);
    global.ReadInitConfig(config);
    EXPECT_EQ(config.accCode, 0u);
    EXPECT_EQ(config.accMask, 0xFFFFFFFFu);
    EXPECT_EQ(config.filterMode, 1);
    EXPECT_EQ(config.btr0, 0x00);
    EXPECT_EQ(config.btr1, 0x14);
    EXPECT_EQ(config.mode, 0);
}

// A valid value: 16 bytes 01..10 with checksum 0x88.
INSTANTIATE_TEST_SUITE_P(
    Values, InitConfigDefaultTest,
    testing::Values(InitConfigCase{"no_file", ""}, InitConfigCase{"no_key", "[LastSet]\nShowBuffer=1\n"},
                    InitConfigCase{"wrong_checksum", "[LastSet]\nGenCANInitCfg=0102030405060708090A0B0C0D0E0F1089\n"},
                    InitConfigCase{"too_short", "[LastSet]\nGenCANInitCfg=0102030405060708090A0B0C0D0E0F88\n"},
                    InitConfigCase{"not_hex", "[LastSet]\nGenCANInitCfg=0102030405060708090A0B0C0D0E0FXX88\n"}),
    [](const auto& info) { return info.param.name; });

TEST(InitConfig, WrittenSetUpIsReadBackAndNotWrittenAtExit)
{
    ProgramFolder folder;
    // The set-up is written through WriteInitConfig and must read back byte for byte. An object
    // that never wrote one saves no GenCANInitCfg key at exit.
    CanInitConfig written{0x12345678, 0x0000FFFF, 0, 0, 0x03, 0x1C, 1};
    {
        CCANGlobal global(folder.Folder());
        global.WriteInitConfig(written);
        CanInitConfig read{};
        global.ReadInitConfig(read);
        EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    }
    // accCode 0x12345678 is stored low byte first as 78563412. The last byte 0x32 is the low byte
    // of the sum of the sixteen before it, just as 0x88 is for 01 to 10.
    EXPECT_EQ(folder.Saved("GenCANInitCfg"), "78563412FFFF00000000000000031C0132");
    ProgramFolder untouched;
    { CCANGlobal global(untouched.Folder()); }
    EXPECT_EQ(untouched.Saved("GenCANInitCfg"), "");
}

// ---- Construction and bookkeeping ------------------------------------------------------

TEST(CANGlobal, StartsWithFlagsDefaultsAndEmptyBookkeeping)
{
    ProgramFolder folder;
    CCANGlobal global(folder.Folder());
    EXPECT_EQ(global.m_bPause, 0);
    EXPECT_EQ(global.m_bScroll, 1);
    EXPECT_EQ(global.m_bShowSent, 1);
    EXPECT_TRUE(global.m_channels.empty() && global.m_documents.empty() && global.channelsInUse.empty());
    EXPECT_FALSE(global.m_host.IsLoaded());
    // No channel is counted open at start.
    for (BYTE count : global.openCount) EXPECT_EQ(count, 0);
    // Every send-list row starts as kDefaultRow describes.
    for (const SendListEntry& row : global.m_sendList) {
        EXPECT_EQ(row.enabled, 0);
        EXPECT_EQ(row.frame.dataLen, 8);
        EXPECT_EQ(row.frame.data[7], 7);
    }
}

TEST(CANGlobal, NewDescriptorHasTheDefaultSetUp)
{
    ChannelDescriptor channel;
    EXPECT_EQ(channel.init.accMask, 0xFFFFFFFFu);
    EXPECT_EQ(channel.init.filterMode, 1);
    EXPECT_EQ(channel.init.btr1, 0x14);
    EXPECT_EQ(channel.channel.state, nullptr);
    channel.rxCount = 5;
    channel.txCount = 6;
    channel.sendDurationMs = 7;
    // ResetCounters zeroes the receive count, the send count and the send duration.
    channel.ResetCounters();
    EXPECT_EQ(channel.rxCount + channel.txCount + channel.sendDurationMs, 0u);
}

struct FreeChannelCase {
    int channelCount;
    uint32_t inUse;
    BOOL expected;
};

class HasFreeChannelTest : public testing::TestWithParam<FreeChannelCase> {};

TEST_P(HasFreeChannelTest, LooksAtTheDevicesChannelsOnly)
{
    EXPECT_EQ(CCANGlobal::HasFreeChannel(GetParam().channelCount, GetParam().inUse), GetParam().expected);
}

// Only the low channelCount bits of the in-use word matter. With 4 channels, 0xF is full, but
// 0xFFFFFFF7 leaves channel 3 free. Counts at or below 0 have no free channel, and 1000 behaves as
// 32.
INSTANTIATE_TEST_SUITE_P(Words, HasFreeChannelTest,
                         testing::Values(FreeChannelCase{0, 0, FALSE}, FreeChannelCase{-1, 0, FALSE},
                                         FreeChannelCase{4, 0xF, FALSE}, FreeChannelCase{4, 0xFFFFFFF7, TRUE},
                                         FreeChannelCase{4, 0xFFFFFFF0 | 0xE, TRUE}, FreeChannelCase{1, 0xFFFFFFFE, TRUE},
                                         FreeChannelCase{32, 0xFFFFFFFF, FALSE}, FreeChannelCase{32, 0x7FFFFFFF, TRUE},
                                         FreeChannelCase{1000, 0xFFFFFFFF, FALSE}));

TEST(CANGlobal, ChannelBitmapsAreMadeZeroedPerTypeAndFreed)
{
    ProgramFolder folder;
    CCANGlobal global(folder.Folder());
    // The first request for a type makes kDeviceIndices zeroed words, one per device index. Later
    // requests return the same storage, and each type, -4 included, has its own.
    uint32_t* words = global.GetChannelBitmap(31);
    for (int i = 0; i < CCANGlobal::kDeviceIndices; ++i) EXPECT_EQ(words[i], 0u);
    // Word 7, bit 31 is the last device index and channel that HasChannelBit accepts.
    words[7] |= 1u << 31;
    EXPECT_EQ(global.GetChannelBitmap(31), words);
    EXPECT_EQ(global.GetChannelBitmap(31)[7], 1u << 31);
    EXPECT_EQ(global.GetChannelBitmap(-4)[7], 0u);
    // After FreeChannelBitmaps the map is empty, and the next request makes fresh zeroed words.
    global.FreeChannelBitmaps();
    EXPECT_TRUE(global.channelsInUse.empty());
    EXPECT_EQ(global.GetChannelBitmap(31)[7], 0u);
}

TEST(CANGlobal, TableBoundsRefuseOutsideSlots)
{
    struct Slot {
        int type, index;
        bool inside;
    };
    // Open-count slots exist for types 0 to 49 and indices 0 to 7, and channel bits for indices 0
    // to 7 and channels 0 to 31.
    for (const Slot& s : {Slot{0, 0, true}, Slot{49, 7, true}, Slot{50, 0, false}, Slot{-1, 0, false},
                          Slot{0, 8, false}, Slot{0, -1, false}, Slot{31, 3, true}})
        EXPECT_EQ(CCANGlobal::HasOpenCountSlot(s.type, s.index), s.inside) << s.type << "," << s.index;
    struct Bit {
        int index, channel;
        bool inside;
    };
    for (const Bit& b : {Bit{0, 0, true}, Bit{7, 31, true}, Bit{8, 0, false}, Bit{0, 32, false},
                         Bit{-1, 0, false}, Bit{0, -1, false}})
        EXPECT_EQ(CCANGlobal::HasChannelBit(b.index, b.channel), b.inside) << b.index << "," << b.channel;

    ProgramFolder folder;
    CCANGlobal global(folder.Folder());
    // OpenCount(type, index) is openCount[type * 8 + index]: 49 * 8 + 7 = 399 and 31 * 8 + 2 =
    // 250.
    global.OpenCount(49, 7) = 3;
    global.OpenCount(31, 2) = 1;
    EXPECT_EQ(global.openCount[399], 3);
    EXPECT_EQ(global.openCount[31 * 8 + 2], 1);
}

TEST(CANGlobal, DeleteChannelsEmptiesTheList)
{
    ProgramFolder folder;
    CCANGlobal global(folder.Folder());
    // DeleteChannels drops every descriptor the list owns.
    global.m_channels.push_back(std::make_unique<ChannelDescriptor>());
    global.m_channels.push_back(std::make_unique<ChannelDescriptor>());
    global.DeleteChannels();
    EXPECT_TRUE(global.m_channels.empty());
}

}  // namespace
