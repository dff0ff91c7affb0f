// The program's main window: the "Standard" toolbar with the device and language drop-downs and
// the display controls that act on every channel window, the status bar with the active
// channel's send time and counters, and one tab per channel window.
#pragma once

#include "CANGlobal.h"
#include "CommandBarState.h"
#include "CommandBars.h"
#include "CommandCatalog.h"
#include "kit/window.h"

#include <QMdiArea>
#include <QPointer>

#include <array>

class CChildFrame;
class CKorvaneApp;
class QComboBox;
class QMainWindow;
class QMenu;

inline constexpr UINT WM_LANG_CHANGED = 1184;    // posted by the language switch
inline constexpr UINT ID_SHOW_ID_FORMAT = 32773;  // combo: identifier layout (ShowIDFmt)
inline constexpr UINT ID_SHOW_ID_FORMAT_LABEL = 32774;
inline constexpr UINT ID_SHOW_ID_TYPE_LABEL = 32775;
inline constexpr UINT ID_SHOW_ID_TYPE = 32776;    // combo: radix (ShowIDType)
inline constexpr UINT ID_DISPLAY_CONTINUE = 32777;
inline constexpr UINT ID_DISPLAY_PAUSE = 32778;
inline constexpr UINT ID_DISPLAY_SCROLL = 32779;
inline constexpr UINT ID_DISPLAY_COUNT = 32780;
inline constexpr UINT ID_APP_ABOUT_BUTTON = 32782;
inline constexpr UINT ID_SOFTWARE_UPDATE = 32915;
inline constexpr UINT ID_CLEAR_COUNTERS = 61522;
inline constexpr UINT ID_DEVICE_MENU = 131;
inline constexpr UINT ID_LANGUAGE_MENU = 151;
inline constexpr UINT ID_DEVICE_LIST = 32886;
inline constexpr UINT ID_LANGUAGE_LIST = 32903;
inline constexpr UINT ID_DEVICE_FIRST = 32785;
inline constexpr UINT ID_DEVICE_LAST = 32885;
inline constexpr UINT ID_LANGUAGE_FIRST = 40000;
inline constexpr UINT ID_LANGUAGE_LAST = 40049;

// The placeholder of the language drop-down: expands, at every opening, into one button per
// language of the list (command 40000 + index), the previous expansion's buttons removed. Only
// the first 50 can be chosen: the others show disabled.
class CXTPControlLangList {
public:
    static void ExpandLanguages(QMenu* popup, CCANGlobal& global, kit::CWnd* owner);
};

// The placeholder of the device drop-down: expands into one button per registered device
// (commands 32785 onward, at most 100).
class CXTPControlDevList {
public:
    static constexpr int kMaxDevices = 100;
    static void ExpandDeviceList(QMenu* popup, CCANGlobal& global, kit::CWnd* owner);
};

class CMainFrame : public kit::CWnd {
public:
    static constexpr UINT_PTR kReopenTimer = 11;
    static constexpr UINT kReopenPeriodMs = 100;
    static constexpr UINT_PTR kStatusTimer = 12;
    static constexpr UINT kStatusPeriodMs = 200;
    static constexpr int kStatusPaneCount = 9;

    CMainFrame(CKorvaneApp& app, CCANGlobal& global);
    ~CMainFrame() override;

    // Makes the window with its status bar, toolbar and tab area and starts timers 11 and 12.
    BOOL LoadFrame();
    QMainWindow* GetMainWindow() const;
    QMdiArea* GetMdiArea() const { return m_mdiArea; }

    // Sends message to the first view of every open channel document, in opening order.
    void BroadcastToViews(UINT message, WPARAM wParam, LPARAM lParam);
    // The frame of the active channel window; nullptr when there is none.
    CChildFrame* GetActiveChildFrame() const;
    // active became the active channel window: every other window gives its send list back,
    // then active takes it.
    void PassSendList(CChildFrame& active);
    // The device command of registry entry index.
    void OnDeviceCommand(int index);
    void OnLanguageChanged();
    // Text of status-bar pane index.
    std::string GetPaneText(int index) const;
    void UpdateStatusBar();
    void UpdateTitle();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(UINT id) override;
    void OnUpdateCommand(kit::CCmdUI* cmdUI) override;
    void OnTimer(UINT_PTR id) override;
    // Saves the command-bar state, closes every channel window as its own close does (its open
    // tools through the host first), and ends the program. Asked while a channel window's own
    // close runs (in its box), it waits until that close has ended; asked again while it runs, it
    // adds nothing. Commands then start nothing.
    void OnClose() override;
    // From the first close asked on: a channel window then closes only as the exit closes it.
    bool IsExiting() const { return m_exit != Exit::None; }
    // A channel window's own close has ended: an exit that waited for it goes on.
    void OnChannelClosed();

    const korvane::CCommandBar& GetToolBar() const { return m_toolBar; }
    // What the user customised of the toolbars and keys; every frame builds its toolbars from it.
    korvane::CCommandBarState& GetCommandBars() { return m_commandBars; }
    // Toolbars of every frame and the keyboard shortcuts anew from the command-bar state.
    void ApplyCommandBars();

private:
    void CreateStatusBar();
    BOOL CreateToolBar();
    void CreateTabs();
    // Every key of the shortcut table sends its command while the main window (a channel window
    // included) is active and the command is enabled.
    void InstallShortcuts();
    // The command of a channel window, or the next-pane command: to the active channel window's
    // frame; FALSE when there is none or the command is none of those.
    BOOL RouteToActiveChannel(UINT id);
    bool IsChannelCommand(UINT id) const;
    void Customize();
    QComboBox* CreateCombo(UINT id, std::initializer_list<unsigned> texts, int selection, QWidget* parent);
    // The identifier-layout combo (32773).
    QComboBox* CreateFormatCombo(QWidget* parent);
    void OnComboPicked(UINT id, int index);
    void SetPaneText(int index, const std::string& text);
    // The entries of combo id from the string table, the selection kept.
    void RelabelCombo(UINT id, std::initializer_list<unsigned> texts);
    void LabelStatusBar();
    void ShowCloseButtonOnSelectedTab();
    void OpenPreparedChannels(DeviceRecord& device);
    void OpenPluginChannels(DeviceRecord& device);
    // Whether a channel window's own close is under way, in a box it shows.
    bool IsChannelClosing() const;

    // Waiting: the close was asked while a channel window's own close ran, and goes on at its end.
    enum class Exit { None, Waiting, Running };

    CKorvaneApp& m_app;
    CCANGlobal& m_global;
    QPointer<QMdiArea> m_mdiArea;
    korvane::CCommandCatalog m_catalog;
    korvane::CCommandBarState m_commandBars{m_catalog};
    korvane::CCommandBar m_toolBar;
    QPointer<QObject> m_shortcuts;  // owns one action per key
    std::array<QPointer<QWidget>, kStatusPaneCount> m_panes;
    Exit m_exit = Exit::None;
};
