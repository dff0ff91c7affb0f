// The error display's window (template 3000): a modeless top-level window on one channel. A poll
// thread reads the channel's error records from the CAN-interface library every 100 ms, splits
// each into one row per error value and pushes the rows into the window's ring; the list shows
// the ring, scrolled to its newest row while auto-scroll is on.
//
// Threads: the poll thread (the window's worker) reads the library, pushes into the ring (under
// the ring's lock) and reaches the window only by posting one message per round, so the window
// never waits on a thread that waits on it. The running flag and the language are the only
// other values it shares. A round reads at most kMaxReadsPerRound records and checks the
// running flag between reads.
//
// Closing (close box, Escape, ED_CloseWnd, unloading, or the window going with its widget): as
// every channel tool window closes, the host told by WM_ERRINFO_CLOSED, sent.
#pragma once

#include "ChannelToolWindow.h"
#include "CycleBuffer.h"
#include "ErrorInfo.h"
#include "ErrorInfoListCtrl.h"
#include "TovrinIds.h"
#include "ferrolink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Sent to the channel frame whenever the window closes.
inline constexpr UINT WM_ERRINFO_CLOSED = 0x4A3;

class CErrorInfoDlg : public CChannelToolWindow {
public:
    static constexpr UINT IDD = IDD_ERROR_INFO;
    static constexpr uint32_t kDefaultMaxRows = 100000;
    // One export part holds them all.
    static constexpr uint32_t kMaxRowsLimit = 1048574;
    static constexpr int kPollPeriodMs = 100;
    static constexpr int kMaxReadsPerRound = 1000;

    // The window of host's channel, polling once it is built.
    CErrorInfoDlg(HWND host, const ToolChannel& channel, int32_t language, IOnCloseListener* closeListener);

    // The caption, the control texts and the column titles in the language; rows read from now
    // on take it, rows read before keep theirs.
    void SetLanguage(int32_t language);
    // Sets the window's auto-scroll flag and checks the matching radio button.
    void SetAutoScroll(BOOL on);

    // The rows of one error record: one per error value, all with the same time.
    void SplitErrorCode(const CanErrorInfo& record);

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Enter does nothing.
    void OnOK() override {}

    // The text of edit 3001 as a number of rows: unsigned decimal, text without digits reading
    // as 0; nothing when it is above kMaxRowsLimit or out of range.
    static std::optional<uint32_t> ReadMaxRows(const std::string& text);

    CErrorInfoListCtrl m_list;
    std::unique_ptr<TCycleBuffer<CErrorInfo>> m_pBuffer;
    uint32_t m_nMaxRows = kDefaultMaxRows;
    BOOL m_bAutoScroll = TRUE;

protected:
    void TellHostClosed() override;

private:
    void InitColumns(int32_t language);
    void PollThread();
    void PollErrors();
    void AddRecord(const CanErrorInfo& record, uint32_t value, const SYSTEMTIME& time);
    // Window thread, once per poll round: shows the newest row and repaints the rows.
    void OnErrorsPolled();
    void OnApply();
    void OnAutoScroll(BOOL on);
    void OnClear();
    void OnExport();
    std::string ChooseExportFile();

    // The window's handle for the poll thread's posts; set before the thread starts.
    HWND m_self = nullptr;
};
