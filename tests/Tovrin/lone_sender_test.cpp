// The error display's window on the virtual device as the program folder ships it, paced at its
// bit rate: the rows that the controller of a sender alone on the bus reports while it repeats
// its first frame.
#include "ErrorWindowFixture.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tovrintest {
namespace {

constexpr uint32_t kLoneSender = 0;

using ErrorWindow = ErrorWindowTest;

// Nobody acknowledges the first frame, so the controller sends it again after every error frame.
// Each attempt reports an ACK error and raises the transmit error count by 8 until the warning at
// 96 and error passive at 128; from then on no other node flags the errors, so the ACK errors go
// on with the count held at 128.
TEST_F(ErrorWindow, ALoneSenderShowsAckErrorsThenWarningAndPassiveWithTheCountHeld)
{
    StartChannel(kLoneSender);
    CErrorInfoDlg* window = Open(host, kLoneSender);
    CanFrame frames[40]{};
    for (CanFrame& frame : frames) frame.dataLen = 8;
    EXPECT_EQ(VCI_Transmit(kDeviceType, kDeviceIndex, kLoneSender, frames, 40), 40u);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window->m_pBuffer->count() >= 60; }));

    std::vector<std::pair<uint32_t, BYTE>> expected;  // error value, transmit error count
    for (int attempt = 1; attempt <= 16; ++attempt) {
        expected.emplace_back(0x10, static_cast<BYTE>(attempt * 8));
        if (attempt == 12) expected.emplace_back(0x02, 96);
    }
    expected.emplace_back(0x04, 128);
    const std::vector<CErrorInfo> rows = Rows(window);
    ASSERT_GE(rows.size(), 60u);
    expected.resize(rows.size(), {0x10, 128});
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::pair<uint32_t, BYTE> row{rows[i].code, rows[i].txErrors};
        EXPECT_EQ(row, expected[i]) << "row " << i;
    }

    const CErrorInfoListCtrl& list = window->m_list;
    EXPECT_EQ(list.GetItemText(0, kIndexColumn), "0");
    EXPECT_EQ(list.GetItemText(0, kCodeColumn), "0x00000010:CAN控制器总线错误");
    EXPECT_EQ(list.GetItemText(0, kTypeColumn), "1 1:其它错误");
    EXPECT_EQ(list.GetItemText(0, kDirectionColumn), "0:发送错误");
    EXPECT_EQ(list.GetItemText(0, kSegmentColumn), "1 1 0 0 1:应答通道");
    EXPECT_EQ(list.GetItemText(0, kTecColumn), "8");
    EXPECT_EQ(list.GetItemText(12, kCodeColumn), "0x00000002:CAN控制器错误报警");
    EXPECT_EQ(list.GetItemText(17, kCodeColumn), "0x00000004:CAN控制器消极错误");
    EXPECT_EQ(list.GetItemText(59, kCodeColumn), "0x00000010:CAN控制器总线错误");
    EXPECT_EQ(list.GetItemText(59, kSegmentColumn), "1 1 0 0 1:应答通道");
    EXPECT_EQ(list.GetItemText(59, kTecColumn), "128");
    EXPECT_EQ(list.GetItemCount(), 100000);
    EXPECT_NE(list.m_header.GetSafeHwnd(), nullptr);
    // Auto-scroll shows the newest row.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.GetTopIndex() + list.GetCountPerPage() > 59; }));
    EXPECT_GT(list.GetTopIndex(), 0);
}

}  // namespace
}  // namespace tovrintest
