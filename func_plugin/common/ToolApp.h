// The application of a tool plug-in: one window per host window (a channel frame of the main
// program), opened, closed and relabelled through the plug-in's exports.
//
// A Window is built from its template Window::IDD as a top-level window on the desktop, over its
// host's window as tool windows open (kit::CDialog::SetToolHost); it deletes itself once destroyed, and a Window that goes tells its close listener first, so the
// map never names a deleted window. Window::Close closes it as the tool's host-side close does.
//
// Lock guards the map: std::mutex where other threads read it (the analyser's frames), NoLock
// where the exports and the windows all run on the host's user-interface thread. Windows are
// built and closed outside it, so that a close may come back to RemoveWindow; a window is closed
// only after its entry is gone.
#pragma once

#include "kit/window.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

// Told by a tool window when it goes, so that its application forgets it.
class IToolCloseListener {
public:
    virtual void OnClose(HWND host) = 0;

protected:
    ~IToolCloseListener() = default;
};

// The lock of a map that one thread alone uses.
struct NoLock {
    void lock() {}
    void unlock() {}
};

template <class Window, class Lock>
class CToolApp : public IToolCloseListener {
public:
    CToolApp() = default;
    CToolApp(const CToolApp&) = delete;
    CToolApp& operator=(const CToolApp&) = delete;

    // Closes host's window; nothing when it has none.
    void CloseWindow(HWND host)
    {
        Window* window = nullptr;
        {
            std::lock_guard guard(m_lock);
            const auto it = m_windows.find(host);
            if (it == m_windows.end()) return;
            window = it->second;
            m_windows.erase(it);
        }
        window->Close();
    }

    // Closes every window; the map is taken first, so the loop ends even for a window whose close
    // cannot run any more.
    void CloseAllWindows()
    {
        std::map<HWND, Window*> windows;
        {
            std::lock_guard guard(m_lock);
            windows = std::exchange(m_windows, {});
        }
        for (const auto& [host, window] : windows) window->Close();
    }

    void RemoveWindow(HWND host)
    {
        std::lock_guard guard(m_lock);
        m_windows.erase(host);
    }

    // host's window; nullptr when it has none.
    Window* FindWindow(HWND host) const
    {
        std::lock_guard guard(m_lock);
        const auto it = m_windows.find(host);
        return it == m_windows.end() ? nullptr : it->second;
    }

    void OnClose(HWND host) override { RemoveWindow(host); }

protected:
    ~CToolApp() = default;

    // Enters the window that makeWindow builds for host, unless host is null, is no window or has
    // a window already; makeWindow runs only when a window is to be opened.
    template <class MakeWindow>
    void OpenWindowWith(HWND host, MakeWindow makeWindow)
    {
        if (!host || !::IsWindow(host) || FindWindow(host)) return;
        std::unique_ptr<Window> window = makeWindow();
        window->SetToolHost(host);
        if (!window->Create(Window::IDD)) return;
        window->ShowWindow(TRUE);
        std::lock_guard guard(m_lock);
        m_windows.emplace(host, window.release());
    }

    // Calls apply with every window, in the map's order, under the lock.
    template <class Apply>
    void ForEachWindow(Apply apply)
    {
        std::lock_guard guard(m_lock);
        for (const auto& [host, window] : m_windows) apply(*window);
    }

    // Calls apply with host's window under the lock; nothing when host has none.
    template <class Apply>
    void WithWindow(HWND host, Apply apply)
    {
        std::lock_guard guard(m_lock);
        const auto it = m_windows.find(host);
        if (it != m_windows.end()) apply(*it->second);
    }

private:
    mutable Lock m_lock;
    std::map<HWND, Window*> m_windows;
};
