// The MDI child window of one channel: the channel view, the channel's two toolbars, the basic
// and advanced send dialogs in two tabbed panes at the bottom, and the analysis tools the host
// has open for this channel (known to the host by this frame's window handle).
#pragma once

#include "CANGlobal.h"
#include "ChannelMessages.h"
#include "ChannelWindowLinks.h"
#include "CommandBars.h"
#include "DlgSendAdv.h"
#include "DlgSendBase.h"
#include "KorvaneView.h"
#include "kit/window.h"

#include <QDockWidget>
#include <QPointer>

#include <array>
#include <atomic>
#include <memory>

class CKorvaneDoc;
class CMainFrame;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

// Close messages of the host's tool windows, sent or posted to the child frame.
inline constexpr UINT WM_DBC_CLOSED = 0x4A1;
inline constexpr UINT WM_OSTREL_CLOSED = 0x4A2;
inline constexpr UINT WM_ERRINFO_CLOSED = 0x4A3;
inline constexpr UINT WM_SENDFILE_CLOSED = 0x4A4;

inline constexpr UINT ID_TOOL_DBC = 32916;
inline constexpr UINT ID_TOOL_RECORD = 32931;
inline constexpr UINT ID_TOOL_STOP_RECORD = 32932;
inline constexpr UINT ID_TOOL_OSTREL = 32934;
inline constexpr UINT ID_TOOL_ERROR_INFO = 32935;
inline constexpr UINT ID_TOOL_SEND_FILE = 32937;
inline constexpr UINT ID_CHANNEL_TIME_MENU = 144;

class CChildFrame : public kit::CWnd, public IChannelFrame {
public:
    static constexpr UINT kToolBarId = 138;
    static constexpr UINT kToolBarTitle = 61454;
    static constexpr UINT kViewBarId = 141;
    static constexpr UINT kViewBarTitle = 61498;
    static constexpr UINT kBasicPaneId = 61510;
    static constexpr UINT kAdvancedPaneId = 61511;

    CChildFrame(CCANGlobal& global, CKorvaneDoc& document, CMainFrame& mainFrame);
    ~CChildFrame() override;

    // Makes the frame in the MDI area: the view, both toolbars, the panes with the send
    // dialogs; starts timer 12. FALSE when a part cannot be made.
    BOOL Create(QMdiArea* area);
    // Shows the frame maximised in its tab and activates it.
    void InitialUpdateFrame();
    CKorvaneView* GetActiveView() const { return m_view.get(); }
    CKorvaneDoc& GetDocument() const { return m_document; }
    QMdiSubWindow* GetSubWindow() const;
    // New toolbar captions, send dialogs and pane titles in the installed language.
    void OnLanguageChanged();
    // Both toolbars anew from the main frame's command-bar state.
    void ApplyCommandBars();
    // Moves the keyboard focus to the next pane: from the frame list to the send pane shown,
    // from there (or from anywhere else) to the frame list.
    void NextPane();

    const std::atomic<int>* ToolOpenFlags() const override { return m_bToolOpen.data(); }
    HWND GetFrameWindow() const override { return GetSafeHwnd(); }
    HWND GetSendDialog(int index) const override;
    void BroadcastToViews(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool TakesActions() const override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(UINT id) override;
    void OnUpdateCommand(kit::CCmdUI* cmdUI) override;
    // Closes this channel's open tools through the host (kinds 0 to 4 in order), then the
    // document, which destroys this frame. A close asked again while this one runs (in a box it
    // shows) adds nothing; so does one asked while the program's exit runs, which closes every
    // channel window in turn. Commands and send requests then start nothing.
    void OnClose() override;
    bool IsClosing() const { return m_closing; }
    void OnDestroy() override;

    const korvane::CCommandBar& GetToolBar(int index) const { return index == 0 ? m_toolBar : m_viewBar; }
    QDockWidget* GetPane(int index) const { return m_panes[index]; }

    CDlgSendBase m_dlgSendBase;
    CDlgSendAdv m_dlgSendAdv;
    // Read by the view's receive and send threads until the view stops them as it goes. Members
    // are destroyed in reverse order: these flags must stay declared before m_view.
    std::array<std::atomic<int>, ChannelFrameLink::kToolCount> m_bToolOpen{};

private:
    // The open commands of kinds 0, 2, 3 and 4: nothing while open, else CI_Open; the flag
    // stays set only when the host opened the tool.
    void OpenTool(int kind, void* parameter);
    // The frame became the active channel window: shown maximised, and its send list is the
    // one the user edits.
    void OnActivated();
    void StartRecording();
    void StopRecording();
    void ShowParameters();
    BOOL CreateToolBars();
    void ShowToolBarMenu(const QPoint& globalPos);
    BOOL CreatePanes();
    void TitlePanes();

    CCANGlobal& m_global;
    CKorvaneDoc& m_document;
    CMainFrame& m_mainFrame;
    QPointer<QMainWindow> m_inner;  // holds the toolbars, the panes and the view
    korvane::CCommandBar m_toolBar;
    korvane::CCommandBar m_viewBar;
    std::array<QPointer<QDockWidget>, 2> m_panes;
    int m_shownPane = 0;  // the index of the pane whose tab is chosen
    std::unique_ptr<CKorvaneView> m_view;  // after m_bToolOpen, which its threads read
    QMetaObject::Connection m_activation;  // of the tab area's activation signal
    bool m_closing = false;
};
