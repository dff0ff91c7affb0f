// The channel window's filter command and the filter before a plug-in channel of type 20 or 21
// opens: the dialog answered as a user would, the filter's way into the channel's set-up, and
// what then reaches the channel's list on the virtual bus.
#include "FilterDialogDriver.h"
#include "TestDevicePlugin.h"
#include "ViewFixture.h"

#include <dlfcn.h>

#include <filesystem>
#include <set>

using filtertest::Choose;
using filtertest::FilterDialogAnswer;
using filtertest::SetButton;
using filtertest::SubmitId;
using testsupport::PumpUntil;

namespace {

// Collects the wParam of each WM_CHANNEL_RUNNING message the window recorded, in arrival order. A
// test can then see every 1 and 0 the views announced as channels started and stopped.
std::vector<UINT> RunningNotices(const testsupport::RecordingWindow& dialog)
{
    std::vector<UINT> notices;
    for (const auto& m : dialog.messages)
        if (m.message == WM_CHANNEL_RUNNING) notices.push_back(static_cast<UINT>(m.wParam));
    return notices;
}

// Reads m_allFrames from index 0 until Get fails and gathers each frame id. The set drops order
// and repeats, so tests compare which identifiers arrived, not how often.
std::set<uint32_t> ReceivedIds(CKorvaneView& view)
{
    std::set<uint32_t> ids;
    _TM_OBJ item;
    for (int i = 0; view.m_allFrames.Get(item, i); ++i) ids.insert(item.frame.id);
    return ids;
}

// Fixture whose helper floods the virtual bus. Only a view with no filter can confirm that every
// frame went out.
class FilterViewTest : public testsupport::ViewFixture {
protected:
    // Sends every standard identifier from channel 1 while channel 2 hears the whole bus, and
    // waits until it has.
    void SendEveryStandardId(CKorvaneView& witness)
    {
        // 0x800 frames cover each 11-bit identifier from 0 to 0x7FF. Each frame carries one data
        // byte, the low byte of its id.
        std::vector<CanFrame> frames(0x800);
        for (uint32_t id = 0; id < frames.size(); ++id) {
            frames[id].id = id;
            frames[id].dataLen = 1;
            frames[id].data[0] = static_cast<uint8_t>(id);
        }
        // Sent in batches of at most 100. 0x800 is 2048, which makes 20 full batches and a last
        // one of 48.
        for (std::size_t first = 0; first < frames.size(); first += 100) {
            const auto count = static_cast<uint32_t>(std::min<std::size_t>(100, frames.size() - first));
            // VCI_Transmit on device 0, channel 1 must report taking every frame of the batch.
            ASSERT_EQ(VCI_Transmit(kDevType, 0, 1, &frames[first], count), count);
        }
        // The witness has no filter, so its count reaching 2048 shows the whole flood was
        // delivered before the receivers are checked.
        ASSERT_TRUE(PumpUntil([&] { return witness.m_allFrames.GetCount() == 0x800; }));
    }
};

TEST_F(FilterViewTest, OkOnAStoppedChannelSetsItUpWithoutStartingIt)
{
    CKorvaneView& view = OpenView(0, 0);
    {
        // Submits identifier text "123". The checks below expect it to arrive as mode 1 with
        // single id 0x123.
        FilterDialogAnswer answer([](CDlgCANFilter& dialog) { SubmitId(dialog, 1, "123"); });
        view.OnCommand(ID_CHANNEL_FILTER);
        // The block ends this answer before the reopening below installs its own.
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_FALSE(view.IsRunning());
    const CanInitConfig& init = global->m_channels.back()->init;
    // 0x123 shifted left by 21 is 0x24600000. The mask has ones in exactly the low 21 bits below
    // those identifier bits.
    EXPECT_EQ(init.accCode, 0x24600000u);
    EXPECT_EQ(init.accMask, 0x001FFFFFu);
    EXPECT_EQ(init.filterMode, 1);
    EXPECT_EQ(view.m_filterState.mode, 1);
    EXPECT_EQ(view.m_filterState.singleId, 0x123);
    // A stopped channel is only set up, so no running notice, stop or start, is sent.
    EXPECT_TRUE(RunningNotices(frame.sendDialogs[0]).empty());

    // The next opening shows the submitted identifier again.
    std::string shownId;
    // false makes this answer cancel. Only the text the dialog was filled with at opening is read.
    FilterDialogAnswer reopen([&](CDlgCANFilter& dialog) { shownId = dialog.GetDlgItemText(IDC_FILTER_ID); }, false);
    view.OnCommand(ID_CHANNEL_FILTER);
    EXPECT_EQ(shownId, "123");
}

TEST_F(FilterViewTest, CancelChangesNeitherTheStateNorTheChannel)
{
    CKorvaneView& view = OpenView(0, 0);
    // Started first, so the cancel meets a running channel that it must leave alone.
    view.OnCommand(ID_CHANNEL_START);
    // A copy, so the comparison below sees the set-up as it was before the dialog.
    const CanInitConfig before = global->m_channels.back()->init;
    FilterDialogAnswer answer([](CDlgCANFilter& dialog) { SubmitId(dialog, 1, "123"); }, false);
    view.OnCommand(ID_CHANNEL_FILTER);
    EXPECT_EQ(answer.shown, 1);
    // Mode 0 and an all-ones mask are what the view held at opening. The cancelled "123" must not
    // replace them.
    EXPECT_EQ(view.m_filterState.mode, 0);
    EXPECT_EQ(view.m_filterState.accMask, 0xFFFFFFFFu);
    EXPECT_EQ(global->m_channels.back()->init.accMask, before.accMask);
    EXPECT_TRUE(view.IsRunning());
    EXPECT_EQ(RunningNotices(frame.sendDialogs[0]), (std::vector<UINT>{1}));  // never stopped
    view.OnCommand(ID_CHANNEL_STOP);
}

TEST_F(FilterViewTest, OneStandardIdentifierReachesARunningChannel)
{
    CKorvaneView& receiver = OpenView(0, 0);
    CKorvaneView& sender = OpenView(0, 1);
    CKorvaneView& witness = OpenView(0, 2);
    // All three run before the filter is set, so applying it has to stop and restart the receiver.
    for (CKorvaneView* view : {&receiver, &sender, &witness}) view->OnCommand(ID_CHANNEL_START);

    FilterDialogAnswer answer([](CDlgCANFilter& dialog) { SubmitId(dialog, 1, "123"); });
    receiver.OnCommand(ID_CHANNEL_FILTER);
    ASSERT_TRUE(receiver.IsRunning());
    EXPECT_EQ(RunningNotices(frame.sendDialogs[0]), (std::vector<UINT>{1, 1, 1, 0, 1}));  // stopped and started again
    // Three channels of device 0 are still open after the receiver's stop and restart.
    EXPECT_EQ(global->OpenCount(kDevType, 0), 3);

    SendEveryStandardId(witness);
    // Column 3 of row 0 shows the identifier. Seeing 0x00000123 there means the one frame the
    // filter passes reached the list.
    ASSERT_TRUE(PumpUntil([&] { return receiver.m_list.OnGetDispInfo(0, 3) == "0x00000123"; }));
    // Extra pumping gives any frame that wrongly passed time to arrive before the checks for its
    // absence.
    testsupport::PumpFor(200);
    EXPECT_EQ(receiver.m_list.OnGetDispInfo(1, 3), "");
    EXPECT_EQ(ReceivedIds(receiver), (std::set<uint32_t>{0x123}));
    EXPECT_EQ(receiver.m_allFrames.GetCount(), 1);
    // No message box was raised while filtering and receiving.
    EXPECT_TRUE(global->boxes.empty());
    for (CKorvaneView* view : {&receiver, &sender, &witness}) view->OnCommand(ID_CHANNEL_STOP);
}

TEST_F(FilterViewTest, TwoFiltersSetInTheGridPassTheirIdentifiers)
{
    CKorvaneView& receiver = OpenView(0, 0);
    CKorvaneView& sender = OpenView(0, 1);
    CKorvaneView& witness = OpenView(0, 2);
    // Mode 5: filter 1 takes identifier 0x123 alone, filter 2 the identifiers 0x450-0x45F.
    FilterDialogAnswer answer([](CDlgCANFilter& dialog) {
        // Mode 5 puts the dialog on its grid, where each identifier bit has one button per filter.
        Choose(dialog, IDC_FILTER_MODE, 5);
        CReportCANFilter& grid = *dialog.GetGrid();
        // Grid row 4 is not among the identifier bits, so this table maps bit numbers to rows.
        const int items[11] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};  // ID.10 to ID.00
        for (int bit = 10; bit >= 0; --bit) {
            const int item = items[10 - bit];
            // Filter 1 gets each bit of 0x123 as "1" or "0". For example, bit 8 of 0x123 is 1 and
            // bit 7 is 0.
            SetButton(grid, 1, item, (0x123 >> bit) & 1 ? "1" : "0");
            // Filter 2 takes the high seven bits of 0x450 and leaves bits 3 to 0 as "X". That lets
            // 0x450 through 0x45F pass.
            SetButton(grid, 2, item, bit < 4 ? "X" : (0x450 >> bit) & 1 ? "1" : "0");
        }
    });
    receiver.OnCommand(ID_CHANNEL_FILTER);
    // The grid choice is kept as kDualFilter in the view's state, while the channel's filterMode
    // below stays 0.
    EXPECT_EQ(receiver.m_filterState.filterType, FilterState::kDualFilter);
    EXPECT_EQ(global->m_channels[0]->init.filterMode, 0);
    // The channels start only after the filter is set, so no restart is involved here.
    for (CKorvaneView* view : {&receiver, &sender, &witness}) view->OnCommand(ID_CHANNEL_START);

    SendEveryStandardId(witness);
    std::set<uint32_t> expected{0x123};
    for (uint32_t id = 0x450; id <= 0x45F; ++id) expected.insert(id);
    // Waits for at least 17 identifiers, 0x123 plus the 16 from 0x450 to 0x45F. The exact set is
    // compared after further pumping.
    ASSERT_TRUE(PumpUntil([&] { return ReceivedIds(receiver).size() >= expected.size(); }));
    testsupport::PumpFor(200);
    EXPECT_EQ(ReceivedIds(receiver), expected);
    // Spot checks both sides of each range. 0x122 and 0x323 differ from 0x123 in one bit, and
    // 0x44F and 0x460 lie just outside 0x450 to 0x45F.
    const struct {
        uint32_t id;
        bool passes;
    } identifiers[] = {{0x123, true}, {0x122, false}, {0x323, false}, {0x450, true}, {0x45F, true},
                       {0x44F, false}, {0x460, false}, {0x000, false}, {0x7FF, false}};
    for (const auto& c : identifiers) EXPECT_EQ(ReceivedIds(receiver).count(c.id) == 1, c.passes) << std::hex << c.id;
    for (CKorvaneView* view : {&receiver, &sender, &witness}) view->OnCommand(ID_CHANNEL_STOP);
}

TEST_F(FilterViewTest, ARestartThatFailsShowsItsMessageAndLeavesTheChannelStopped)
{
    CKorvaneView& view = OpenView(0, 0);
    view.OnCommand(ID_CHANNEL_START);
    ChannelDescriptor& channel = *global->m_channels.back();
    // The answer edits the channel's set-up while the dialog is open, so the restart that follows
    // the dialog uses work mode 2.
    FilterDialogAnswer answer([&](CDlgCANFilter&) { channel.init.mode = 2; });  // no such work mode
    view.OnCommand(ID_CHANNEL_FILTER);
    EXPECT_FALSE(view.IsRunning());
    // Exactly one message box, carrying the channel-start failure text.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"2:初始化CAN失败。"}));
    // No channel of device 0 is left open after the failed restart.
    EXPECT_EQ(global->OpenCount(kDevType, 0), 0);
    // Start is enabled again, so the channel can be retried.
    EXPECT_TRUE(view.QueryCommandState(ID_CHANNEL_START).m_bEnabled);
}

// The test device plug-in registered in cfg.ini as device type 20.
class PluginFilterTest : public testsupport::ViewFixture {
protected:
    // Copies the built plug-in into the program folder and lists it in cfg.ini as device type 20.
    // Both files are written before RecordingGlobal is built from that folder.
    PluginFilterTest()
    {
        std::filesystem::create_directories(dir.path() / "plugin");
        std::filesystem::copy_file(TEST_DEVICE_PLUGIN_FILE, dir.path() / "plugin" / "test.so");
        dir.write("cfg.ini", "[DEVICEINFO]\nCOUNT=1\n1=Test|20|2|test.so\n");
        global = std::make_unique<testsupport::RecordingGlobal>(testsupport::MakeProgramFolder(dir));
        plugin = global->GetDevice(0);
        // TestPlugin_Log is looked up only when device 0 came with a loaded module.
        auto* logOf = plugin && plugin->module ? reinterpret_cast<TestPlugin_LogFn*>(dlsym(plugin->module, "TestPlugin_Log")) : nullptr;
        // On a failed load the test is marked failed, but log keeps pointing at unloaded, so later
        // reads of the log still work.
        if (!logOf) {
            ADD_FAILURE() << "the test device plug-in did not load";
            return;
        }
        // The plug-in's log is cleared so each test counts from zero.
        log = logOf();
        *log = TestPluginLog{};
    }

    // A view of channel canIndex of the plug-in's device, of device type devType.
    CKorvaneView& OpenPluginView(int canIndex, PluginChannelState* state, int devType = 20)
    {
        // Opened as an ordinary channel, then its descriptor is pointed at the plug-in with the
        // given type and state.
        CKorvaneView& view = OpenView(0, canIndex);
        ChannelDescriptor& channel = *global->m_channels.back();
        channel.device = plugin;
        channel.channel.devType = devType;
        channel.channel.state = state;
        return view;
    }

    DeviceRecord* plugin = nullptr;
    TestPluginLog unloaded;
    // Points at unloaded until the plug-in's own log is found.
    TestPluginLog* log = &unloaded;
    // Zero-initialised state handed to channels that take one.
    PluginChannelState state{};
};

TEST_F(PluginFilterTest, TheFilterCommandOfAPluginChannelIsThePlugins)
{
    // The plug-in is not a direct device, so the filter command goes to the plug-in instead of the
    // dialog.
    ASSERT_FALSE(CCANGlobal::IsDirectDevice(plugin));
    CKorvaneView& view = OpenPluginView(0, &state);
    // An answer with no action. It only counts openings, and none are expected.
    FilterDialogAnswer answer;
    view.OnCommand(ID_CHANNEL_FILTER);
    EXPECT_EQ(log->filterCalls, 1);
    EXPECT_EQ(answer.shown, 0);
}

TEST_F(PluginFilterTest, TheDialogSetsUpTypeTwentyBeforeThePluginOpens)
{
    CKorvaneView& view = OpenPluginView(1, &state);
    FilterDialogAnswer answer([](CDlgCANFilter& dialog) { SubmitId(dialog, 1, "123"); });
    // For type 20, starting opens the dialog, and its result reaches the plug-in's open.
    view.OnCommand(ID_CHANNEL_START);
    EXPECT_EQ(answer.shown, 1);
    ASSERT_TRUE(view.IsRunning());
    EXPECT_EQ(log->opened, 1);
    // The plug-in receives the same code, mask and mode a built-in channel gets for identifier
    // 123.
    EXPECT_EQ(log->openedInit.accCode, 0x24600000u);
    EXPECT_EQ(log->openedInit.accMask, 0x001FFFFFu);
    EXPECT_EQ(log->openedInit.filterMode, 1);
    EXPECT_EQ(view.m_filterState.singleId, 0x123);
    view.OnCommand(ID_CHANNEL_STOP);
}

TEST_F(PluginFilterTest, ACancelledDialogStillWritesTheWindowsFilter)
{
    CKorvaneView& view = OpenPluginView(0, &state, 21);
    // The view's filter state and the plug-in state's set-up are given different values, to show
    // which one reaches the plug-in.
    view.m_filterState.filterType = FilterState::kDualFilter;
    view.m_filterState.accCode = 0x11223344;
    view.m_filterState.accMask = 0x0000FFFF;
    state.init.accCode = 0xDEADBEEF;
    state.init.filterMode = 7;
    FilterDialogAnswer answer([](CDlgCANFilter& dialog) { SubmitId(dialog, 1, "123"); }, false);
    view.OnCommand(ID_CHANNEL_START);
    EXPECT_EQ(answer.shown, 1);
    // The cancel leaves the view's preset state as it was.
    EXPECT_EQ(view.m_filterState.accCode, 0x11223344u);
    EXPECT_EQ(log->openedInit.accCode, 0x11223344u);
    EXPECT_EQ(log->openedInit.accMask, 0x0000FFFFu);
    // kDualFilter is written as filterMode 0, replacing the 7 preset in the plug-in's state.
    EXPECT_EQ(log->openedInit.filterMode, 0);
    view.OnCommand(ID_CHANNEL_STOP);
}

TEST_F(PluginFilterTest, AChannelWithoutAStateOpensWithoutOne)
{
    // With a null state the dialog still runs and its answer is kept. The plug-in is opened
    // without a state.
    CKorvaneView& view = OpenPluginView(0, nullptr);
    FilterDialogAnswer answer([](CDlgCANFilter& dialog) { SubmitId(dialog, 1, "123"); });
    view.OnCommand(ID_CHANNEL_START);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(log->opened, 1);
    EXPECT_EQ(log->openedWithState, 0);
    EXPECT_EQ(view.m_filterState.singleId, 0x123);
    view.OnCommand(ID_CHANNEL_STOP);
}

TEST_F(PluginFilterTest, OtherPluginTypesOpenWithoutTheDialog)
{
    // Type 31 is neither 20 nor 21.
    CKorvaneView& view = OpenPluginView(0, &state, 31);
    FilterDialogAnswer answer;
    view.OnCommand(ID_CHANNEL_START);
    EXPECT_EQ(answer.shown, 0);
    EXPECT_EQ(log->opened, 1);
    EXPECT_EQ(log->openedInit.accMask, 0u);  // the plug-in's own set-up, untouched
    view.OnCommand(ID_CHANNEL_STOP);
}

}  // namespace
