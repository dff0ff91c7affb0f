// The error display's windows on the offscreen platform, opened through the application object
// for stand-in channel frames, on one virtual device whose channels the tests start.
#pragma once

#include "ErrorInfoDlg.h"
#include "HostFrame.h"
#include "QtApp.h"
#include "TempDir.h"
#include "TovrinApp.h"
#include "VirtualDevice.h"
#include "ferrolink.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <vector>

namespace tovrintest {

using testsupport::kBtr1For500k;
using testsupport::kDeviceIndex;
using testsupport::kDeviceType;
using testsupport::OpenDevice;
using testsupport::StartChannel;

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
