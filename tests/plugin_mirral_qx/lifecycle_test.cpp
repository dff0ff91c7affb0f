// The channel exports: which CAN-interface calls each makes, in which order, what they leave
// counted and open on the virtual bus, and the records they refuse.
#include "PluginFixture.h"

namespace {

using plugintest::PluginTest;

// The stored filter settings of device index 0. The tests seed FilterCount=3 to see whether
// closing the device resets it.
constexpr const char* kFilterSection = "DevType31_DevIndex0_Filter";

using Calls = std::vector<std::string>;

// a is taken by value, so joining builds a new call list and leaves the named lists unchanged.
Calls operator+(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The device of index 0 opened for channel can: opened, then references 3 and 4.
Calls OpenDevice(int can)
{
    const std::string c = std::to_string(can);
    return {"OpenDevice 31 0", "SetReference 31 0 " + c + " 3 0", "SetReference 31 0 " + c + " 4 1"};
}

// Channel can of device index 0 set up at 500 kbit/s in normal mode and started.
Calls Start(int can)
{
    // Reference 0 carries the bit rate, and InitCAN receives the record's init config, which is
    // all zero by default apart from the mode.
    const std::string c = std::to_string(can);
    return {"SetReference 31 0 " + c + " 0 500000", "InitCAN 31 0 " + c + " mode=0 code=0 mask=0 btr=0000",
            "StartCAN 31 0 " + c};
}

Calls Reset(int can)
{
    // Stopping one channel resets only that channel of the device.
    return {"ResetCAN 31 0 " + std::to_string(can)};
}

// Expected only when the last started channel of index 0 stops or fails to start.
const Calls kCloseDevice = {"CloseDevice 31 0"};

struct LifecycleCase {
    const char* name;
    // Maps a library function to the results the virtual library returns on its successive calls.
    // For example, SetReference {1, 1, 0} lets both references of the device open succeed and
    // refuses the bit-rate reference.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> scripts;
    // Steps on channel A (index 0, CAN 0) and B (index 0, CAN 1): "open A", "close B", "delete A".
    std::vector<std::string> steps;
    // One result per step, from the export that the step calls.
    std::vector<int32_t> results;
    // Every library call expected across all steps, in order.
    Calls calls;
    int openErrors;        // "打开设备错误" boxes
    int32_t started;       // openCount of device index 0 afterwards
    bool deviceOpen;       // device 31/0 open in the library afterwards
    const char* filterCount;  // stored FilterCount of index 0 afterwards (3 before)
};

// Lets gtest print the case's name instead of the raw bytes of the record.
void PrintTo(const LifecycleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Worked example: in StartFailsOnTheSecondChannel, StartCAN returns 1 for A and 0 for B. B's open
// returns 0 and shows one error box, but A keeps the device open: openCount is 1, no reset or
// close is sent, and FilterCount stays "3". Each case that closes the device also leaves
// FilterCount at "0".
const LifecycleCase kLifecycle[] = {
    {"FirstOpenOpensTheDevice", {}, {"open A"}, {1}, OpenDevice(0) + Start(0), 0, 1, true, "3"},
    {"SecondChannelOnlyStarts", {}, {"open A", "open B"}, {1, 1}, OpenDevice(0) + Start(0) + Start(1), 0, 2, true, "3"},
    {"StoppingOneOfTwoKeepsTheDeviceOpen", {}, {"open A", "open B", "close A"}, {1, 1, 1},
     OpenDevice(0) + Start(0) + Start(1) + Reset(0), 0, 1, true, "3"},
    {"StoppingTheLastClosesTheDeviceAndItsFilterList", {}, {"open A", "open B", "close A", "close B"}, {1, 1, 1, 1},
     OpenDevice(0) + Start(0) + Start(1) + Reset(0) + Reset(1) + kCloseDevice, 0, 0, false, "0"},
    {"StoppingAStoppedChannelCallsNothing", {}, {"close A"}, {1}, {}, 0, 0, false, "3"},
    {"OpeningAStartedChannelAgainCallsNothing", {}, {"open A", "open A"}, {1, 1}, OpenDevice(0) + Start(0), 0, 1, true,
     "3"},
    {"DeviceThatDoesNotOpen", {{"OpenDevice", {0}}}, {"open A"}, {0}, {"OpenDevice 31 0"}, 1, 0, false, "3"},
    {"BitRateRefusedOnTheOnlyChannel", {{"SetReference", {1, 1, 0}}}, {"open A"}, {0},
     OpenDevice(0) + Calls{"SetReference 31 0 0 0 500000"} + kCloseDevice, 1, 0, false, "0"},
    {"StartFailsOnTheOnlyChannel", {{"StartCAN", {0}}}, {"open A"}, {0}, OpenDevice(0) + Start(0) + kCloseDevice, 1, 0,
     false, "0"},
    {"StartFailsOnTheSecondChannel", {{"StartCAN", {1, 0}}}, {"open A", "open B"}, {1, 0},
     OpenDevice(0) + Start(0) + Start(1), 1, 1, true, "3"},
    {"DeletingAStartedChannelStopsIt", {}, {"open A", "delete A"}, {1, 1},
     OpenDevice(0) + Start(0) + Reset(0) + kCloseDevice, 0, 0, false, "0"},
    {"DeletingTwiceDoesNothingMore", {}, {"open A", "delete A", "delete A"}, {1, 1, 1},
     OpenDevice(0) + Start(0) + Reset(0) + kCloseDevice, 0, 0, false, "0"},
};

class LifecycleTest : public PluginTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(LifecycleTest, CallsTheLibraryInOrder)
{
    const LifecycleCase& c = GetParam();
    WriteIni(kFilterSection, "FilterCount", "3");
    // Both records share device index 0 and use CAN channels 0 and 1.
    PluginChannel* channels[] = {&Prepared(0, 0), &Prepared(0, 1)};
    // The scripts are installed before the first step, so they cover the very first library call.
    for (const auto& [function, results] : c.scripts) vci_seam::Script(function, results);
    std::vector<int32_t> results;
    for (const std::string& step : c.steps) {
        // The step's last letter picks the record: 'A' - 'A' gives 0 and 'B' - 'A' gives 1.
        PluginChannel* channel = channels[step.back() - 'A'];
        // rfind at position 0 tests for a prefix, so each step calls exactly one export.
        if (step.rfind("open", 0) == 0) results.push_back(PLUGIN_OpenChannel(channel));
        if (step.rfind("close", 0) == 0) results.push_back(PLUGIN_CloseChannel(channel));
        if (step.rfind("delete", 0) == 0) results.push_back(PLUGIN_DeleteChannel(channel));
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(vci_seam::Take(), c.calls);
    EXPECT_EQ(answers.TakeTexts(), std::vector<std::string>(c.openErrors, "打开设备错误\n"));
    EXPECT_EQ(theGlobal.openCount[0], c.started);
    CanBoardInfo info{};
    // ReadBoardInfo returning 1 is used as the sign that the virtual library still has device 31/0
    // open.
    EXPECT_EQ(library->ReadBoardInfo(31, 0, &info) == 1, c.deviceOpen);
    EXPECT_EQ(Ini(kFilterSection, "FilterCount"), c.filterCount);
}

INSTANTIATE_TEST_SUITE_P(Steps, LifecycleTest, ::testing::ValuesIn(kLifecycle),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginTest, DeletingFreesTheStateAndOffersTheChannelAgain)
{
    // Two channels of device index 2. Deleting channel 3 must clear bit 3 only, which leaves 1u <<
    // 1 (0b0010) for the kept channel 1.
    PluginChannel& kept = Prepared(2, 1);
    PluginChannel& deleted = Prepared(2, 3);
    ASSERT_EQ(PLUGIN_OpenChannel(&deleted), 1);
    EXPECT_EQ(PLUGIN_DeleteChannel(&deleted), 1);
    // The delete must free the state and null the record's pointer.
    EXPECT_EQ(deleted.state, nullptr);
    EXPECT_EQ(theGlobal.ChannelsInUse(31)[2], 1u << 1);
    EXPECT_NE(kept.state, nullptr);
}

TEST_F(PluginTest, ChannelsOfTwoDeviceIndexesAreCountedApart)
{
    PluginChannel& first = Prepared(0, 0);
    PluginChannel& second = Prepared(1, 0);
    ASSERT_EQ(PLUGIN_OpenChannel(&first), 1);
    ASSERT_EQ(PLUGIN_OpenChannel(&second), 1);
    EXPECT_EQ(theGlobal.openCount[0], 1);
    EXPECT_EQ(theGlobal.openCount[1], 1);
    // Take empties the recorded calls, so the next check sees only the calls made by the close.
    vci_seam::Take();
    PLUGIN_CloseChannel(&second);
    EXPECT_EQ(vci_seam::Take(), (Calls{"ResetCAN 31 1 0", "CloseDevice 31 1"}));
    CanBoardInfo info{};
    // Device index 0 still answers, so closing index 1 did not close it.
    EXPECT_EQ(library->ReadBoardInfo(31, 0, &info), 1u);
}

TEST_F(PluginTest, TheChannelIsSetUpWithItsModeAndOnlyTheBitRateReference)
{
    // Prepared with a bit rate of 125000 and mode 1.
    PluginChannel& listener = Prepared(0, 2, 125000, 1);
    ASSERT_EQ(PLUGIN_OpenChannel(&listener), 1);
    const Calls calls = vci_seam::Take();
    // Six calls in total: the three of the device open, then the bit-rate reference, InitCAN and
    // StartCAN. Reference 0 is the only one that carries the channel's rate.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[3], "SetReference 31 0 2 0 125000");
    EXPECT_EQ(calls[4], "InitCAN 31 0 2 mode=1 code=0 mask=0 btr=0000");
}

// Case names show the ranges that are refused: device index below 0 or above 7, CAN channel below
// 0 or above 3, or no state at all.
struct RefusedRecord {
    const char* name;
    int32_t devIndex;
    int32_t canIndex;
    bool withState;
};

void PrintTo(const RefusedRecord& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedRecordTest : public PluginTest, public ::testing::WithParamInterface<RefusedRecord> {};

TEST_P(RefusedRecordTest, EveryChannelExportDoesNothing)
{
    const RefusedRecord& c = GetParam();
    // The state is filled as a prepared channel's would be, so any refusal comes from the indexes
    // or the missing state.
    PluginChannelState state{};
    state.channelCount = 4;
    state.baud = 500000;
    PluginChannel record{31, c.devIndex, c.canIndex, c.withState ? &state : nullptr};
    // The refusing open returns 0, while close, device info and delete return 1, and no call
    // reaches the library.
    EXPECT_EQ(PLUGIN_OpenChannel(&record), 0);
    state.opened = 1;  // as if started: still nothing is stopped
    EXPECT_EQ(PLUGIN_CloseChannel(&record), 1);
    EXPECT_EQ(PLUGIN_DevInfo(&record), 1);
    PLUGIN_Filter(&record);
    PLUGIN_Reference(&record);
    EXPECT_EQ(PLUGIN_DeleteChannel(&record), 1);
    // The delete leaves the pointer untouched, so the stack state is never freed.
    EXPECT_EQ(record.state, c.withState ? &state : nullptr);
    EXPECT_TRUE(vci_seam::Take().empty());
    EXPECT_TRUE(answers.TakeTexts().empty());
    // No settings file may be written.
    EXPECT_FALSE(std::filesystem::exists(theGlobal.IniPath()));
    for (int32_t started : theGlobal.openCount) EXPECT_EQ(started, 0);
    EXPECT_EQ(PLUGIN_OpenChannel(nullptr), 0);
    EXPECT_EQ(PLUGIN_DeleteChannel(nullptr), 1);
}

INSTANTIATE_TEST_SUITE_P(Records, RefusedRecordTest,
                         ::testing::Values(RefusedRecord{"NegativeIndex", -1, 0, true},
                                           RefusedRecord{"IndexEight", 8, 0, true},
                                           RefusedRecord{"Index99", 99, 0, true},
                                           RefusedRecord{"ChannelFour", 0, 4, true},
                                           RefusedRecord{"NegativeChannel", 0, -1, true},
                                           RefusedRecord{"Channel99", 0, 99, true},
                                           RefusedRecord{"NoState", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// As written, PLUGIN_PrepareChannel wrote into the null array before anything else.
TEST_F(PluginTest, EveryExportRefusesNullRecordsWithItsFailureResult)
{
    PluginChannel channels[4]{};
    // -1 is a sentinel that shows whether the export wrote the flag at all.
    int32_t startFlag = -1;
    // Each required pointer is left null in turn, with the other one valid.
    EXPECT_EQ(PLUGIN_PrepareChannel(31, nullptr, &startFlag, nullptr), 0);
    EXPECT_EQ(PLUGIN_PrepareChannel(31, channels, nullptr, nullptr), 0);
    EXPECT_EQ(PLUGIN_OpenChannel(nullptr), 0);
    EXPECT_EQ(PLUGIN_CloseChannel(nullptr), 1);
    EXPECT_EQ(PLUGIN_DeleteChannel(nullptr), 1);
    EXPECT_EQ(PLUGIN_DevInfo(nullptr), 1);
    PLUGIN_Filter(nullptr);
    PLUGIN_Reference(nullptr);
    PLUGIN_SetLanguage(nullptr);
    EXPECT_EQ(startFlag, -1);
    // devType stays 0, so nothing was written into the array.
    EXPECT_EQ(channels[0].devType, 0);
    EXPECT_TRUE(vci_seam::Take().empty());
    EXPECT_TRUE(answers.TakeTexts().empty());
    EXPECT_TRUE(theGlobal.channelsInUse.empty());
}

TEST_F(PluginTest, BoardInformationOfAnOpenDeviceAndOfOneWithout)
{
    // Device index 3 is shown once before it is opened and once after.
    PluginChannel& channel = Prepared(3, 0);
    EXPECT_EQ(PLUGIN_DevInfo(&channel), 1);
    ASSERT_EQ(PLUGIN_OpenChannel(&channel), 1);
    EXPECT_EQ(PLUGIN_DevInfo(&channel), 1);
    const std::vector<std::string> texts = answers.TakeTexts();
    ASSERT_EQ(texts.size(), 2u);
    // Before the open, the box is the no-board-information text. After it, the box lists the
    // virtual device's details.
    EXPECT_EQ(texts[0], "此设备为非智能卡，没有板载信息。");
    EXPECT_EQ(texts[1], "设备详细信息: \n硬件版本: V1.00\n固件版本: V1.00\n驱动版本: V1.00\n动态库版本: V1.00"
                        "\n板载中断: 0x0\nCAN路数: 4\n序列号：VCAN001F0003\n硬件类型：Virtual CAN");
}

}  // namespace
