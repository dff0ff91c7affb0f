// Frames through an analyser window offscreen: its inbox, both rings, the classified rows
// with the transport bookkeeping, the refresh, the selection and the commands.
#include "SandrelDlg.h"

#include "FrameHelpers.h"
#include "QtApp.h"
#include "SandrelResources.h"
#include "TempDir.h"
#include "kit/profile.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Remembered as [PATH] Path by Open, unless a test opens without a protocol.
const std::string kSampleDbc = std::string(KORVANE_SOURCE_DIR) + "/dist/DBCFiles/KorvaneSample.dbc";
constexpr uint32_t kEngineReportPgn = 0xFF10;  // the sample's EngineReport, 20 bytes

class SandrelFlow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Resources are loaded once, before any window is made.
        testsupport::App();
        LoadSandrelResources();
    }

    // The window on the sample protocol, or on none (frames named "--").
    void Open(bool withProtocol = true)
    {
        std::filesystem::create_directories(folder.path() / "language");
        if (withProtocol) kit::WriteProfileString(folder.file("language/config.ini"), "PATH", "Path", kSampleDbc);
        else {
            // The remembered file is gone: the window says so, and is answered.
            kit::WriteProfileString(folder.file("language/config.ini"), "PATH", "Path", folder.file("none.dbc"));
            testsupport::WhenModal([](QWidget* box) { static_cast<QDialog*>(box)->reject(); });
        }
        window = new CSandrelDlg(folder.path().string());
        ASSERT_TRUE(window->Create(CSandrelDlg::IDD));
        handle = window->GetSafeHwnd();
        testsupport::Pump();
    }

    void TearDown() override
    {
        // Some tests destroy the window themselves, so it is destroyed here only if its handle
        // still names a window.
        if (::IsWindow(handle)) window->DestroyWindow();
    }

    // Hands frames to the window as the plug-in does, then lets it take them.
    void Add(const std::vector<CanFrame>& frames, uint8_t direction = 0)
    {
        // Handle, count and direction go in as the plug-in passes them, and the pump is what lets
        // the window take the batch.
        window->m_inbox.Append(handle, frames.data(), static_cast<uint32_t>(frames.size()), direction);
        testsupport::Pump();
    }

    CFrameData Row(TFrameBuffer<CFrameData>& ring, uint32_t index)
    {
        CFrameData row;
        // Fails the test on an index the ring cannot give, and then returns a default row.
        EXPECT_TRUE(ring.GetAt(index, row)) << index;
        return row;
    }

    void Refresh()
    {
        // Calls the refresh timer's handler directly instead of waiting for the timer.
        window->OnTimer(CSandrelDlg::kRefreshTimer);
        testsupport::Pump();
    }

    void Command(UINT id) { window->SendMessage(WM_COMMAND, id); }

    // Sets the selected and focused states together; the window turns this into its selected index
    // and its signal list.
    void Select(int row) { window->m_frameList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); }

    std::vector<std::string> SignalNames() const
    {
        std::vector<std::string> names;
        for (const CSignalValue& value : window->m_signalList.m_values) names.emplace_back(value.Name);
        return names;
    }

    testsupport::TempDir folder;
    CSandrelDlg* window = nullptr;
    HWND handle = nullptr;
};

// Ids from first to first + count - 1, each with data {1, 2}; DistinctIds(10, 1) is the single id
// 10.
std::vector<CanFrame> DistinctIds(uint32_t first, uint32_t count)
{
    std::vector<CanFrame> frames;
    for (uint32_t id = first; id < first + count; ++id) frames.push_back(MakeFrame(id, {1, 2}));
    return frames;
}

// 6000 distinct frames arrive in one batch, and the all-frames ring keeps the newest 5000, ids
// 1001 to 6000. ID_CLASSIFY switches the list to that view, whose last row shows 6000 as eight hex
// digits, 00001770, and lies inside the list's client area.
TEST_F(SandrelFlow, TheAllFramesViewKeepsTheNewest5000AndShowsTheLast)
{
    Open();
    Add(DistinctIds(1, 6000));
    Command(ID_CLASSIFY);
    Refresh();
    ASSERT_EQ(window->m_allFrames.count(), 5000u);
    EXPECT_EQ(Row(window->m_allFrames, 0).frame.id, 1001u);
    EXPECT_EQ(Row(window->m_allFrames, 4999).frame.id, 6000u);
    EXPECT_EQ(window->m_frameList.GetItemText(4999, 4), "00001770");
    RECT row{};
    ASSERT_TRUE(window->m_frameList.GetSubItemRect(4999, 0, &row));
    RECT list{};
    window->m_frameList.GetClientRect(&list);
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.bottom, list.bottom);
    // The classified view gained a row per kind and dropped the oldest kinds.
    EXPECT_EQ(window->m_classifiedFrames.count(), 5000u);
    EXPECT_EQ(Row(window->m_classifiedFrames, 0).frame.id, 1001u);
}

// Directions and repeats: what each view holds afterwards.
struct FlowCase {
    const char* name;
    std::vector<std::pair<CanFrame, uint8_t>> frames;  // with their direction
    uint32_t allRows;
    uint32_t classifiedRows;
    uint8_t lastChanged;  // changed bytes of the newest classified row
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::pair<CanFrame, uint8_t>> TenTimes()
{
    std::vector<std::pair<CanFrame, uint8_t>> frames;
    for (uint8_t i = 0; i < 10; ++i) frames.push_back({MakeFrame(0x123, {0, i, 7}), 0});
    return frames;
}

class SandrelFlowCases : public SandrelFlow, public testing::WithParamInterface<FlowCase> {};

TEST_P(SandrelFlowCases, ViewsHoldTheirRows)
{
    const FlowCase& c = GetParam();
    Open();
    for (const auto& [frame, direction] : c.frames) Add({frame}, direction);
    EXPECT_EQ(window->m_allFrames.count(), c.allRows);
    ASSERT_EQ(window->m_classifiedFrames.count(), c.classifiedRows);
    EXPECT_EQ(Row(window->m_classifiedFrames, c.classifiedRows - 1).changedBytes, c.lastChanged);
}

// The mask gives byte 0 the top bit. {0, i, 7} repeated changes byte 1, giving 0x40; {1} then {2}
// changes byte 0, giving 0x80; {1, 2} then {1, 3, 0, 0} changes byte 1 and adds bytes 2 and 3,
// giving 0x40 | 0x20 | 0x10 = 0x70. One id in two directions makes two rows. Two packets with
// sequence 16 share a row beside the request to send, and the frame 0x0CF00400 starting with 0x13
// keeps a row apart from ControlFrame(19).
INSTANTIATE_TEST_SUITE_P(
    Frames, SandrelFlowCases,
    testing::Values(
        FlowCase{"one_id_ten_times", TenTimes(), 10, 1, 0x40},
        FlowCase{"received_and_transmitted", {{MakeFrame(0x123, {1}), 0}, {MakeFrame(0x123, {1}), 1}}, 2, 2, 0},
        FlowCase{"standard_and_extended_share_a_row",
                 {{MakeFrame(0x123, {1}, false), 0}, {MakeFrame(0x123, {2}), 0}},
                 2,
                 1,
                 0x80},
        FlowCase{"a_longer_frame_marks_its_new_bytes",
                 {{MakeFrame(0x1, {1, 2}), 0}, {MakeFrame(0x1, {1, 3, 0, 0}), 0}},
                 2,
                 1,
                 0x70},
        FlowCase{"packet_16_is_not_the_request_to_send",
                 {{RequestToSend(20, 0xFEF1), 0}, {DataPacket(16, 1), 0}, {DataPacket(16, 2), 0}},
                 3,
                 2,
                 0x7F},
        FlowCase{"end_of_message_keeps_an_ordinary_row_starting_with_19",
                 {{RequestToSend(20, 0xFEF1), 0}, {MakeFrame(0x0CF00400, {0x13, 1}), 0}, {ControlFrame(19), 0}},
                 3,
                 3,
                 0}),
    [](const auto& info) { return info.param.name; });

// Frames taken while paused are dropped, not held back: after the second ID_PAUSE, only id 10
// appears in either view.
TEST_F(SandrelFlow, FramesWhilePausedAreNeverShown)
{
    Open();
    Command(ID_PAUSE);
    Add(DistinctIds(1, 3));
    Command(ID_PAUSE);
    Add(DistinctIds(10, 1));
    EXPECT_EQ(window->m_allFrames.count(), 1u);
    EXPECT_EQ(window->m_classifiedFrames.count(), 1u);
    EXPECT_EQ(Row(window->m_allFrames, 0).frame.id, 10u);
}

// Id 0, standard, is the sample's KorvaneTest. The remote frame built with three bytes is stored
// with dataLen 0 and left unnamed.
TEST_F(SandrelFlow, FramesAreNamedAndRemoteFramesCarryNoData)
{
    Open();
    CanFrame remote = MakeFrame(0x7, {1, 2, 3}, false);
    remote.isRemote = 1;
    Add({MakeFrame(0x000, {1}, false), remote});
    EXPECT_STREQ(Row(window->m_allFrames, 0).name, "KorvaneTest");
    EXPECT_STREQ(Row(window->m_allFrames, 1).name, "--");
    EXPECT_EQ(Row(window->m_allFrames, 1).frame.dataLen, 0);
}

// With the protocol missing, the load box is rejected and frames get the dash name.
TEST_F(SandrelFlow, WithoutAProtocolFramesAreNamedDashes)
{
    Open(false);
    Add({MakeFrame(0x000, {1}, false)});
    EXPECT_STREQ(Row(window->m_allFrames, 0).name, "--");
}

// Each view keeps its own selected index. Row 1 of the classified view, the 8-byte id 0 frame,
// decodes into six signals. Switching views empties the signal list, selecting row 0 there sets
// m_nSelectedAll, and switching back restores row 1 with its signals.
TEST_F(SandrelFlow, TheSelectionSurvivesAViewSwitch)
{
    Open();
    Add({MakeFrame(0x5, {1}, false), MakeFrame(0x000, {1, 2, 3, 4, 5, 6, 7, 8}, false)});
    Refresh();
    Select(1);
    ASSERT_EQ(window->m_nSelectedClassified, 1);
    EXPECT_EQ(window->m_signalList.m_values.size(), 6u);
    Command(ID_CLASSIFY);
    EXPECT_TRUE(window->m_signalList.m_values.empty());
    Select(0);
    EXPECT_EQ(window->m_nSelectedAll, 0);
    Command(ID_CLASSIFY);
    Refresh();
    EXPECT_EQ(window->m_nSelectedClassified, 1);
    EXPECT_EQ(window->m_frameList.GetSelectionMark(), 1);
    EXPECT_EQ(window->m_signalList.m_values.size(), 6u);
    // Clearing forgets both.
    Command(ID_CLEAR_LISTS);
    EXPECT_EQ(window->m_nSelectedClassified, -1);
    EXPECT_EQ(window->m_nSelectedAll, -1);
    EXPECT_EQ(window->m_allFrames.count() + window->m_classifiedFrames.count(), 0u);
    EXPECT_TRUE(window->m_signalList.m_values.empty());
}

// The new frame updates the selected classified row, and its signals are decoded without a
// Refresh. Byte 1 goes from 2 to 9, and only Mode, now raw 9, is marked changed.
TEST_F(SandrelFlow, ASelectedRowUpdatedByANewFrameIsDecodedAndMarkedAtOnce)
{
    Open();
    Add({MakeFrame(0x000, {1, 2, 3, 4, 5, 6, 7, 8}, false)});
    Refresh();
    Select(0);
    Add({MakeFrame(0x000, {1, 9, 3, 4, 5, 6, 7, 8}, false)});
    const std::vector<std::string> names = SignalNames();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[1], "Mode");
    EXPECT_EQ(window->m_signalList.m_values[1].Raw, 9u);
    EXPECT_EQ(window->m_signalList.m_changed, (std::vector<bool>{false, true, false, false, false, false}));
}

// The announced id is the request's 0xFEF1 shifted left by 8, which is 0xFEF100. It is stamped on
// the request's row and on each packet's row.
TEST_F(SandrelFlow, ARequestToSendAnnouncesTheIdOfItsPackets)
{
    Open();
    Add({RequestToSend(20, 0xFEF1), DataPacket(1, 1), DataPacket(2, 2), DataPacket(3, 3)});
    EXPECT_EQ(window->m_nLastAnnouncedId, 0xFEF100);
    ASSERT_EQ(window->m_classifiedFrames.count(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Row(window->m_classifiedFrames, i).announcedId, 0xFEF100) << i;
    // Another transfer makes rows of its own; the same sequence of the first transfer updates its row.
    Add({RequestToSend(20, 0xFEF2), DataPacket(1, 4)});
    // The second transfer adds its request and its packet 1, so 4 + 2 = 6 rows.
    EXPECT_EQ(window->m_classifiedFrames.count(), 6u);
    Add({RequestToSend(20, 0xFEF1), DataPacket(1, 5)});
    // The first transfer's request and packet 1 come again and find their rows, so the count stays
    // 6 and row 1 takes the new data byte 5.
    EXPECT_EQ(window->m_classifiedFrames.count(), 6u);
    EXPECT_EQ(Row(window->m_classifiedFrames, 1).frame.data[1], 5);
    // Clearing keeps the announcement.
    Command(ID_CLEAR_LISTS);
    EXPECT_EQ(window->m_nLastAnnouncedId, 0xFEF100);
}

// 1785 bytes are 255 packets of 7, so the request and its packets make 256 rows. Selecting the
// last packet decodes the whole message as EngineReport: SerialNumber's four bytes come from
// packet 1, each equal to 1, giving 0x01010101.
TEST_F(SandrelFlow, A255PacketTransferIsDecodedOnSelection)
{
    Open();
    std::vector<CanFrame> frames{RequestToSend(1785, kEngineReportPgn)};
    for (int s = 1; s <= 255; ++s) frames.push_back(DataPacket(static_cast<uint8_t>(s), static_cast<uint8_t>(s)));
    Add(frames);
    ASSERT_EQ(window->m_classifiedFrames.count(), 256u);
    Refresh();
    Select(255);
    const std::vector<std::string> names = SignalNames();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names.front(), "SerialNumber");
    EXPECT_EQ(window->m_signalList.m_values.front().Raw, 0x01010101u);
    CFrameData message;
    uint32_t id = 0;
    // GetFrame returns 1 for the assembled message and gives its id as the PGN shifted left by 8.
    // The last assembled byte is packet 255's value.
    ASSERT_EQ(window->m_classifiedFrames.GetFrame(255, message, id), 1);
    EXPECT_EQ(id, kEngineReportPgn << 8);
    ASSERT_EQ(message.assembledLen, 1785);
    EXPECT_EQ(message.assembledData[1784], 255);
}

// Ten batches are still queued when the window is destroyed. Pumping afterwards must run without
// reaching the gone window.
TEST_F(SandrelFlow, BatchesPendingWhenTheWindowGoesAreFreed)
{
    Open();
    const std::vector<CanFrame> frames = DistinctIds(1, 100);
    for (int i = 0; i < 10; ++i) window->m_inbox.Append(handle, frames.data(), 100, 0);
    window->DestroyWindow();
    testsupport::Pump();
    EXPECT_FALSE(::IsWindow(handle));
}

// Ten appends are queued before any pump. first % 200 == 1 holds for 1, 201, 401 and so on, so the
// batches alternate directions 0, 1, 0. The rows must come back in append order, ids 1 to 1000,
// with direction (i / 100) % 2.
TEST_F(SandrelFlow, AppendsBeforeTheWindowRunsArriveInOrderInOneBatch)
{
    Open();
    for (uint32_t first = 1; first <= 1000; first += 100) {
        const std::vector<CanFrame> frames = DistinctIds(first, 100);
        window->m_inbox.Append(handle, frames.data(), 100, first % 200 == 1 ? 0 : 1);
    }
    testsupport::Pump();
    ASSERT_EQ(window->m_allFrames.count(), 1000u);
    for (uint32_t i = 0; i < 1000; ++i) {
        const CFrameData row = Row(window->m_allFrames, i);
        ASSERT_EQ(row.frame.id, i + 1);
        ASSERT_EQ(row.direction, (i / 100) % 2);
    }
}

}  // namespace
