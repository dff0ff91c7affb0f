// The frame analyser's window (template 102): a tool bar with five commands, the protocol
// selector and the export button in its row, the frame list above the signal list. It names
// frames with a DBC or .ccp protocol file, remembers the file in language/config.ini, exports
// its current view, and lays its lists out on every size change. Frames arrive as batches from
// its inbox; the rings, the lists and the selection live on the window's thread. A modeless
// top-level window that deletes itself once destroyed.
#pragma once

#include "ClassifiedRing.h"
#include "FrameInbox.h"
#include "FrameListCtrl.h"
#include "ListsLayout.h"
#include "ODManager.h"
#include "ProgramFolder.h"
#include "SandrelDLLIds.h"
#include "SignalListCtrl.h"
#include "ToolApp.h"
#include "kit/dialog.h"
#include "kit/menu.h"

#include <array>
#include <memory>
#include <string>

class IFrameSaveAs;
class QComboBox;

// Sent to the host window when the user closes the analyser window.
inline constexpr UINT WM_DBC_CLOSED = 0x4A1;
// Posted by the window to itself at start: it loads the remembered protocol file, or asks for one
// when none is remembered.
inline constexpr UINT WM_OPEN_PROTOCOL = 0x602;

class CSandrelDlg : public kit::CDialog {
public:
    // Told when the user closes the window, before the window goes.
    using IOnCloseListener = IToolCloseListener;

    static constexpr UINT IDD = IDD_SANDREL;
    static constexpr UINT kRingSize = 5000;
    static constexpr UINT_PTR kRefreshTimer = 0;

    // programFolder holds DBCFiles/ and language/config.ini: the running program's folder.
    explicit CSandrelDlg(std::string programFolder = ExecutableFolder());
    ~CSandrelDlg() override;

    // Closes the window as DBC_CloseWnd does: its timer stopped, the host not told; nothing
    // while the window closes already.
    void Close();

    // Every text of the window and of the column titles, from the analyser's texts.
    void LoadTexts();
    // Puts the loaded texts on the controls and rebuilds the columns of the current set.
    void ApplyTexts();

    // Reads path with the reader its name calls for; on success the lists start empty.
    void LoadProtocol(const std::string& path);
    // The border between the lists moves by delta pixels (negative: up) within its limits.
    void MoveSplitter(int delta);
    // While the border is dragged: brings it toward the pointer at global (screen) position.
    void DragSplitterTo(const QPoint& global);
    // Decodes row of the current view into the signal list; a row that cannot be decoded
    // leaves the list as it is.
    void DecodeSelection(int row);
    // Empties both rings and both lists and forgets both selections.
    void ClearLists();
    // A batch from the inbox (WM_ADD_FRAMES): its frames in order, then it is freed.
    LRESULT OnAddFrames(WPARAM batch);
    // One frame into both views; nothing while paused. direction: 0 received.
    void AddFrame(const CanFrame& frame, uint8_t direction);
    // The classified view's row of record's kind takes it, or it becomes a new row.
    void UpdateClassified(CFrameData& record);
    void PressToolButton(UINT command, BOOL pressed);
    BOOL IsToolButtonPressed(UINT command) const;

    std::string ReadProtocolPath() const;
    void WriteProtocolPath(const std::string& path) const;

    BOOL OnInitDialog() override;
    // Enter does nothing: the window has no OK action, so it is neither closed nor hidden.
    void OnOK() override {}
    // The user closes the window: the host is told, then the window goes.
    void OnCancel() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    QComboBox* m_protocolCombo = nullptr;
    kit::CToolBar m_toolBar;
    TFrameBuffer<CFrameData> m_allFrames;
    CClassifiedRing m_classifiedFrames;
    CFrameInbox m_inbox;
    IOnCloseListener* m_pCloseListener = nullptr;
    CFrameListCtrl m_frameList;
    CSignalListCtrl m_signalList;
    std::unique_ptr<IODManager> m_pModel;
    HWND m_hHostWnd = nullptr;
    BYTE m_bClassified = 1;
    BYTE m_bAutoScroll = 1;
    BYTE m_bPaused = 0;
    BYTE m_bJ1939 = 1;
    BYTE m_bClosing = 0;
    int m_nSelectedAll = -1;
    int m_nSelectedClassified = -1;
    // The identifier announced by the last request to send, stamped on every classified frame.
    int32_t m_nLastAnnouncedId = 0;
    int m_nLastClientHeight = -1;
    int m_nLastSizeType = 0;

private:
    // The protocol label's and the export button's texts.
    void ShowControlTexts();
    void CreateToolBar();
    void FillProtocolCombo();
    void SetFrameColumns(bool j1939);
    void SetSignalColumns();
    void OnProtocolChanged();
    void OpenFirstProtocol();
    void OnOpenProtocol();
    void OnExport();
    // The export file the user chooses; empty when the dialog is cancelled.
    std::string ChooseExportFile();
    // Writes the first rows of ring; false when the export failed (the user was told).
    bool WriteExport(IFrameSaveAs& exporter, const TFrameBuffer<CFrameData>& ring, uint32_t rows);
    void OnPause();
    void OnClassify();
    void OnAutoScroll();
    void RefreshFrameList();
    // Selects the current view's remembered row, which decodes it again.
    void SelectRememberedRow();
    TFrameBuffer<CFrameData>& CurrentRing();
    int& RememberedRow();
    ListsLayout GetListsLayout() const;
    void SetListsLayout(const ListsLayout& lists);
    int MessageBox(const std::string& text, UINT type);

    std::string m_programFolder;
    std::string m_strOpenTitle;
    std::string m_strLoadingTitle;
    std::string m_strNoProtocolTitle;
    std::string m_strLoadFailed;
    std::array<std::string, 5> m_strToolTexts;
    std::string m_strNoData;
    std::string m_strOpenExported;
    std::string m_strExportFailed;
    std::string m_strNoMessages;
    std::string m_strExportFileKept;
};
