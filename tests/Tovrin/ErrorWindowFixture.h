// The error display's windows on the offscreen platform, opened through the application object
// for stand-in channel frames, on one virtual device whose channels the tests start.
#pragma once

#include "ErrorInfoDlg.h"
#include "HostFrame.h"
#include "QtApp.h"
#include "TempDir.h"
#include "TovrinApp.h"
#include "ferrolink.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <vector>

namespace tovrintest {

inline constexpr uint32_t kDeviceType = 4;
inline constexpr uint32_t kDeviceIndex = 0;
inline constexpr BYTE kBitRate1M = 0x14;
inline constexpr BYTE kBitRate500k = 0x1C;

// The device, open while the object lives.
class OpenDevice {
public:
    OpenDevice() { EXPECT_EQ(VCI_OpenDevice(kDeviceType, kDeviceIndex, 0), 1u); }
    ~OpenDevice() { VCI_CloseDevice(kDeviceType, kDeviceIndex); }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
};

inline void StartChannel(uint32_t canIndex, BYTE bitRate = kBitRate1M)
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = bitRate;
    ASSERT_EQ(VCI_InitCAN(kDeviceType, kDeviceIndex, canIndex, &config), 1u);
    ASSERT_EQ(VCI_StartCAN(kDeviceType, kDeviceIndex, canIndex), 1u);
}

inline CanErrorInfo Reading(uint32_t code, BYTE capture, BYTE rx, BYTE tx, BYTE arbLost = 0)
{
    CanErrorInfo record{};
    record.code = code;
    record.passive[0] = capture;
    record.passive[1] = rx;
    record.passive[2] = tx;
    record.arbLost = arbLost;
    return record;
}

class ErrorWindowTest : public testing::Test {
protected:
    CErrorInfoDlg* Open(const HostFrame& frame, uint32_t canIndex = 0)
    {
        app.OpenWindow(frame.GetSafeHwnd(), {kDeviceType, kDeviceIndex, canIndex});
        CErrorInfoDlg* opened = app.FindWindow(frame.GetSafeHwnd());
        EXPECT_NE(opened, nullptr);
        return opened;
    }

    // The rows the window's ring holds, oldest first.
    static std::vector<CErrorInfo> Rows(const CErrorInfoDlg* target)
    {
        std::vector<CErrorInfo> rows;
        CErrorInfo row;
        for (uint32_t i = 0; target->m_pBuffer->GetAt(i, row); ++i) rows.push_back(row);
        return rows;
    }

    static void Click(CErrorInfoDlg* target, UINT id) { target->GetDlgItemAs<QAbstractButton>(id)->click(); }

    QApplication& qtApp = testsupport::App();
    OpenDevice device;
    testsupport::TempDir folder;
    HostFrame host;
    CTovrinApp app{folder.path().string()};  // closes its windows first
};

}  // namespace tovrintest
