// The file sender's window (template 1000): a modeless top-level window on one channel. The
// user picks a file and its kind, the frame settings, the frames per send and the pause; Send
// starts a send thread that replays the file through the engine while a 100 ms timer moves the
// progress bar; the same button cancels.
//
// Threads: everything runs on the window's thread except SendThread and OnSendResult, which
// run on the send thread (the window's worker). The send thread uses the engine, the file and
// the group list, which the window leaves alone until it has waited for the thread; the two
// threads share only the running flag and the remaining count, and the send thread reaches the
// window only by posting, so the window's waits cannot block it.
//
// Closing (close box, Escape, FSH_CloseWnd, unloading, or the window going with its widget):
// as every channel tool window closes, the host learning of it by WM_SENDFILE_CLOSED, posted.
#pragma once

#include "ChannelToolWindow.h"
#include "InputFile.h"
#include "InputKind.h"
#include "Pellix.h"
#include "PellixIds.h"
#include "PellixTexts.h"
#include "SendGroup.h"

#include <atomic>
#include <cstdint>

// Posted to the channel frame whenever the window closes.
inline constexpr UINT WM_SENDFILE_CLOSED = 0x4A4;

class CDlgFileSend : public CChannelToolWindow, public CPellix::IOnSendResultListener {
public:
    static constexpr UINT IDD = IDD_FILE_SEND;

    // The window of host's channel; language as FSH_SetLanguage last chose it.
    CDlgFileSend(HWND host, const ToolChannel& channel, int32_t language, IOnCloseListener* closeListener);

    // Texts, caption and lists in the language; what the user chose and typed stays, and so
    // does a send.
    void SetLanguage(int32_t language);
    bool IsSending() const { return m_bSending; }

    // Send thread: counts a transmitted batch down, or ends the send and posts its outcome.
    void OnSendResult(bool ok, uint64_t amount) override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Enter starts and cancels nothing.
    void OnEnterKey() override {}
    void TellHostClosed() override;

private:
    void OnSend();
    void ReadParameters();
    void StartSend(uint64_t count);
    void Stop();
    void SendThread();
    // Waits the pause after a batch; ends at once when the send is stopped.
    void PauseAfterBatch();
    // A send's outcome, posted by its thread; outcomes of earlier sends are dropped.
    void OnSendEnded(bool done, uint64_t serial);
    void OnBrowse();
    void OnFileKindChange();
    void OnChangeFrameCount();
    void ShowSendState();
    // The items in the window's language; the item chosen stays, firstItem on the first fill.
    void FillList(UINT id, const ToolText* items, int count, int firstItem);
    int Selection(UINT id) const;
    // A message box with the window as owner; false when the window went meanwhile.
    bool ShowMessage(const std::string& text);

    bool m_bSending = false;
    SendGroup m_template;
    uint32_t m_pauseMs = 1;
    SendGroupList m_groups;
    CInputFile m_file;
    CPellix m_engine{&m_groups, &m_file};
    std::atomic<uint64_t> m_remaining{0};
    uint64_t m_total = 0;
    FileKind m_fileKind = OrbicaCanFile;
    // Numbers the sends; the send thread reads it, the window changes it only while no send
    // thread runs.
    uint64_t m_sendSerial = 0;
};
