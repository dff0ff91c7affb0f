// The error display's window (template 3000): a modeless top-level window on one channel. A poll
// thread reads the channel's error records from the CAN-interface library every 100 ms, splits
// each into one row per error value and pushes the rows into the window's ring; the list shows
// the ring, scrolled to its newest row while auto-scroll is on.
//
// Threads: the poll thread reads the library, pushes into the ring (under the ring's lock) and
// reaches the window only by posting one message per round, so the window never waits on a
// thread that waits on it. The stop flag and the language are the only other values it shares.
// A round reads at most kMaxReadsPerRound records and checks the stop flag between reads.
//
// Closing (close box, Escape, ED_CloseWnd, unloading, or the window going with its widget): the
// close listener and the host (WM_ERRINFO_CLOSED, sent) learn of it once, the poll thread is
// woken and waited for, and the window deletes itself.
#pragma once

#include "CycleBuffer.h"
#include "ErrorInfo.h"
#include "ErrorInfoListCtrl.h"
#include "TovrinIds.h"
#include "ferrolink.h"
#include "kit/dialog.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Sent to the channel frame whenever the window closes.
inline constexpr UINT WM_ERRINFO_CLOSED = 0x4A3;

class CErrorInfoDlg : public kit::CDialog {
public:
    class IOnCloseListener {
    public:
        virtual void OnClose(HWND host) = 0;

    protected:
        ~IOnCloseListener() = default;
    };

    static constexpr UINT IDD = IDD_ERROR_INFO;
    static constexpr uint32_t kDefaultMaxRows = 100000;
    // One export part holds them all.
    static constexpr uint32_t kMaxRowsLimit = 1048574;
    static constexpr int kPollPeriodMs = 100;
    static constexpr int kMaxReadsPerRound = 1000;

    CErrorInfoDlg(HWND host, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, int32_t language,
                  IOnCloseListener* closeListener);
    ~CErrorInfoDlg() override;

    // Builds the window from template 3000 on the desktop, starts polling and shows it; FALSE
    // when it could not be built (the object is then still the caller's).
    BOOL Create();
    // Closes the window as its close box does; the object is gone afterwards.
    void Close();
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
    // Enter does nothing; Escape and the close box close the window.
    void OnOK() override {}
    void OnCancel() override;
    void OnDestroy() override;
    void PostNcDestroy() override;

    // The text of edit 3001 as a number of rows: unsigned decimal, text without digits reading
    // as 0; nothing when it is above kMaxRowsLimit or out of range.
    static std::optional<uint32_t> ReadMaxRows(const std::string& text);

    CErrorInfoListCtrl m_list;
    std::unique_ptr<TCycleBuffer<CErrorInfo>> m_pBuffer;
    uint32_t m_nMaxRows = kDefaultMaxRows;
    BOOL m_bAutoScroll = TRUE;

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
    // Sets the stop flag, wakes the poll thread and waits until it has ended.
    void EndPollThread();

    const HWND m_host;
    const uint32_t m_deviceType;
    const uint32_t m_deviceIndex;
    const uint32_t m_canIndex;
    std::atomic<int32_t> m_language;
    IOnCloseListener* m_closeListener;
    // The window's handle for the poll thread's posts; set before the thread starts.
    HWND m_self = nullptr;

    std::atomic<bool> m_bStop{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::thread m_pollThread;
};
