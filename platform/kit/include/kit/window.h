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
// The window layer is one per process: a handle made by one module is valid in every other (see
// kit/module.h).
//
// Messages reach the virtual WindowProc, which splits the standard ones into OnCommand,
// OnNotify, OnControlNotify, OnTimer, OnSize, OnClose and OnDestroy; private messages (WM_USER and
// up) are the deriving class's to handle in its own WindowProc, with pointer-sized wParam and
// lParam.
//
// Posted messages that own memory: a window registers a discard function for such a message
// (SetMessageDiscard); when the window is destroyed with such messages still queued, each is
// handed to the function, so nothing is leaked. A message posted to a window that is gone is
// refused (PostMessage is FALSE) and stays the poster's to free.
//
// Destroying a window from inside one of its own notifications (a button's click, the close box,
// a key), or while such a notification waits on a box it showed, is safe: the handle goes at
// once, the boxes and dialogs the window owns go with it, and the widget is hidden and deleted
// once the notification has returned to the event loop.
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

#include "kit/module.h"
#include "kit/wintypes.h"

#include <map>
#include <memory>

class QWidget;

namespace kit {

class WindowMailbox;
struct WindowEntry;

}  // namespace kit

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// Notification codes in the high word of WM_COMMAND's wParam.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD EN_CHANGE = 0x0300;

// WM_SIZE's wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16)); }

// The head of every WM_NOTIFY notice (lParam points to it, wParam is the control id).
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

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
    // Inline, so that the window belongs to the module whose code constructs it.
    CWnd() : m_module(&ThisModule()) {}
    // Destroys the window if it still exists. Derived classes that handle WM_DESTROY should
    // destroy their window before their own destructor ends.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // nullptr when the window does not exist.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The module whose code made the window: its resources and images.
    Module& GetModule() const { return *m_module; }
    QWidget* GetWidget() const { return m_widget; }
    // The kit window a handle belongs to, on the window's thread; nullptr when it is gone.
    static CWnd* FromHandle(HWND hWnd);
    // The kit window made on widget (a modal dialog found as the active modal widget, say);
    // nullptr for any other widget. Window's thread.
    static CWnd* FromWidget(const QWidget* widget);

    // WM_DESTROY to WindowProc (the widget still exists), then the windows of the child
    // widgets, then the handle and the widget go; queued messages are dropped (those with a
    // discard function are handed to it) and senders waiting on the window get 0; last
    // PostNcDestroy. FALSE when there is no window. Window's thread.
    BOOL DestroyWindow();

    // Queued messages of this number still waiting when the window is destroyed are handed to
    // discard. Window's thread, before the messages can arrive.
    using MessageDiscard = void (*)(WPARAM wParam, LPARAM lParam);
    void SetMessageDiscard(UINT message, MessageDiscard discard);

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessage(m_hWnd, message, wParam, lParam); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendMessage(m_hWnd, message, wParam, lParam); }

    // Starts (or restarts) timer id with the period in milliseconds; returns id, 0 without a
    // window. Window's thread only.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    BOOL KillTimer(UINT_PTR id);

    void EnableWindow(BOOL enable = TRUE);
    void ShowWindow(BOOL show);
    BOOL IsWindowVisible() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    // The window's picture: the module's image of iconId (the title bar and the task bar).
    void SetIcon(UINT iconId);

    // Geometry in pixels. MoveWindow places the window in its parent's client coordinates (a
    // top-level window on the screen); GetWindowRect gives screen coordinates, GetClientRect the
    // client area at (0, 0).
    void MoveWindow(int x, int y, int width, int height);
    void MoveWindow(const RECT& rect) { MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top); }
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    // Repaints the whole window, a list's rows included.
    void Invalidate();
    // Lets the window paint (TRUE) or holds its painting back until it is allowed again.
    void SetRedraw(BOOL redraw);

    // Runs OnUpdateCommand for id and returns the state it gave.
    CCmdUI QueryCommandState(UINT id);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // TRUE when the command was handled (a frame may pass a command on to a child window).
    virtual BOOL OnCommand(UINT id);
    virtual BOOL OnNotify(UINT id, UINT code);
    // WM_NOTIFY from a control: notice is the head of the control's notice record. The kit
    // first reflects it to the control's own window (OnChildNotify of the window of
    // notice.hwndFrom); when that keeps it, the parent's OnControlNotify is not called. TRUE when
    // handled, with *result the answer.
    virtual BOOL OnControlNotify(const NMHDR& notice, LRESULT* result);
    virtual BOOL OnChildNotify(const NMHDR& notice, LRESULT* result);
    virtual void OnUpdateCommand(CCmdUI* cmdUI);
    virtual void OnTimer(UINT_PTR id);
    // WM_SIZE: the new client size and SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED.
    virtual void OnSize(UINT type, int cx, int cy);
    // WM_CLOSE: destroys the window.
    virtual void OnClose();
    virtual void OnDestroy();
    // The last call of DestroyWindow, after the handle and widget are gone: a window object
    // that owns itself may delete itself here.
    virtual void PostNcDestroy();

protected:
    // Makes widget this window's widget and gives the window its handle. The window owns the
    // widget from now on (unless ownsWidget is false: a part of another widget, such as a list's
    // header, is left to its owner); if Qt deletes the widget first (its parent went), the window
    // is destroyed with it. Window's thread.
    void CreateHandle(QWidget* widget, bool ownsWidget = true);

private:
    friend class WindowMailbox;
    void ForgetWidget();

    Module* m_module;
    HWND m_hWnd = nullptr;
    bool m_ownsWidget = true;
    QWidget* m_widget = nullptr;
    WindowMailbox* m_mailbox = nullptr;
    std::shared_ptr<WindowEntry> m_entry;
};

// Tells code of a window whether its window went during a call that may destroy it: a modal
// loop (a message box or file dialog, or a call that shows one), in which the window's channel may
// close, its tool unload or the program end, or a message to a window that may close it. A box
// goes with its owner and answers IDCANCEL, and a window that deletes itself is deleted by then,
// so code that finds its window gone returns without touching the window or its members. Made
// before the call, on the window's thread.
class WindowWatch {
public:
    explicit WindowWatch(const CWnd& window) : m_hWnd(window.GetSafeHwnd()) {}
    bool Gone() const { return !::IsWindow(m_hWnd); }

private:
    HWND m_hWnd;
};

}  // namespace kit
