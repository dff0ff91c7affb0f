// Windows, messages, timers and commands.
//
// Every kit window (CWnd and what derives from it) gets an opaque HWND when its widget is
// created. Handles live in a process-wide, thread-safe table; a handle is never reused, so a
// handle kept after its window is gone only makes every operation fail:
//
//   PostMessage  any thread; queued and handled on the window's thread, in the order posted
//                (per sender and overall); FALSE when the window is gone.
//   SendMessage  handled before it returns: directly on the window's thread, otherwise queued
//                with the posted messages while the caller blocks. 0 when the window is gone or
//                goes before handling the message.
//   IsWindow     TRUE while the window exists.
//
// Messages reach the virtual WindowProc, which splits the standard ones into OnCommand,
// OnNotify, OnTimer, OnClose and OnDestroy; private messages (WM_USER and up) are the
// deriving class's to handle in its own WindowProc, with pointer-sized wParam and lParam.
//
// Commands: menu items, toolbar buttons and button clicks arrive as WM_COMMAND with the
// command id in the low word of wParam and notification code 0 (BN_CLICKED), and reach
// OnCommand(id). Control notifications (selection change, text change, a custom control's own
// codes) carry their code in the high word and reach OnNotify(id, code).
//
// Update pass: before a menu shows, and whenever the UI thread goes idle for toolbars,
// OnUpdateCommand is asked for each command id; it may disable or check the command through the
// CCmdUI it is given. Commands left alone stay enabled and unchecked.
//
// Timers: SetTimer/KillTimer by id on the window's thread; each expiry calls OnTimer(id) on that
// thread (as WM_TIMER through WindowProc).
#pragma once

#include "kit/wintypes.h"

#include <map>
#include <memory>

class QWidget;

namespace kit {

class WindowMailbox;
struct WindowEntry;

}  // namespace kit

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// Notification codes in the high word of WM_COMMAND's wParam.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD LVN_ITEMCHANGED = 0xFF9B;  // selection or focus of a report-list row changed

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL IsWindow(HWND hWnd);

namespace kit {

// The enabled and checked state of one command, filled in by OnUpdateCommand.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    void Enable(BOOL on = TRUE) { m_bEnabled = on; }
    void SetCheck(int check = 1) { m_nCheck = check; }

    UINT m_nID;
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
};

class CWnd {
public:
    CWnd();
    // Destroys the window if it still exists. Derived classes that handle WM_DESTROY should
    // destroy their window before their own destructor ends.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // nullptr when the window does not exist.
    HWND GetSafeHwnd() const { return m_hWnd; }
    QWidget* GetWidget() const { return m_widget; }
    // The kit window a handle belongs to, on the window's thread; nullptr when it is gone.
    static CWnd* FromHandle(HWND hWnd);

    // WM_DESTROY to WindowProc (the widget still exists), then the windows of the child
    // widgets, then the handle and the widget go; queued messages are dropped and senders
    // waiting on the window get 0. FALSE when there is no window. Window's thread.
    BOOL DestroyWindow();

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessage(m_hWnd, message, wParam, lParam); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendMessage(m_hWnd, message, wParam, lParam); }

    // Starts (or restarts) timer id with the period in milliseconds; returns id, 0 without a
    // window. Window's thread only.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    BOOL KillTimer(UINT_PTR id);

    void EnableWindow(BOOL enable = TRUE);
    void ShowWindow(BOOL show);
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

    // Runs OnUpdateCommand for id and returns the state it gave.
    CCmdUI QueryCommandState(UINT id);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // TRUE when the command was handled (a frame may pass a command on to a child window).
    virtual BOOL OnCommand(UINT id);
    virtual BOOL OnNotify(UINT id, UINT code);
    virtual void OnUpdateCommand(CCmdUI* cmdUI);
    virtual void OnTimer(UINT_PTR id);
    // WM_CLOSE: destroys the window.
    virtual void OnClose();
    virtual void OnDestroy();

protected:
    // Makes widget this window's widget and gives the window its handle. The window owns the
    // widget from now on; if Qt deletes the widget first (its parent went), the window is
    // destroyed with it. Window's thread.
    void CreateHandle(QWidget* widget);

private:
    friend class WindowMailbox;
    void ForgetWidget();

    HWND m_hWnd = nullptr;
    QWidget* m_widget = nullptr;
    WindowMailbox* m_mailbox = nullptr;
    std::shared_ptr<WindowEntry> m_entry;
};

}  // namespace kit
