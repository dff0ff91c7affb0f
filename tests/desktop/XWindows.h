// The desktop's windows as the window manager, a task bar and a window list see them, read from
// the X server that the application runs on: a window's type and owner, the windows listed and
// their stacking order. A user's actions come through xdotool, as real pointer input and as the
// window list's activation request.
#pragma once

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace desktoptest {

class XWindows {
public:
    XWindows() : m_connection(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection())
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }

    static xcb_window_t Of(const QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }

    // The names of the types window says it is (_NET_WM_WINDOW_TYPE), most specific first.
    std::vector<std::string> Types(xcb_window_t window) const
    {
        std::vector<std::string> names;
        for (uint32_t atom : Property(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM)) names.push_back(AtomName(atom));
        return names;
    }

    // The window that window says it belongs to (WM_TRANSIENT_FOR); 0 for none.
    xcb_window_t TransientFor(xcb_window_t window) const
    {
        const std::vector<uint32_t> owner = Property(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
        return owner.empty() ? 0 : owner.front();
    }

    // Whether the window manager lists window among the desktop's windows (_NET_CLIENT_LIST).
    bool Listed(xcb_window_t window) const
    {
        const std::vector<uint32_t> listed = Property(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        return std::find(listed.begin(), listed.end(), window) != listed.end();
    }

    // Whether the window manager stacks window above other (_NET_CLIENT_LIST_STACKING, bottom
    // first); false when either is not listed.
    bool Above(xcb_window_t window, xcb_window_t other) const
    {
        const std::vector<uint32_t> stack = Property(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
        const auto at = std::find(stack.begin(), stack.end(), window);
        const auto otherAt = std::find(stack.begin(), stack.end(), other);
        return at != stack.end() && otherAt != stack.end() && at > otherAt;
    }

    // The window the window manager calls active (_NET_ACTIVE_WINDOW); 0 for none.
    xcb_window_t Active() const
    {
        const std::vector<uint32_t> active = Property(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return active.empty() ? 0 : active.front();
    }

    // clicks clicks of the pointer's first button at the global position at, through the X server.
    static bool ClickAt(QPoint at, int clicks = 1)
    {
        return Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click --repeat " +
                   std::to_string(clicks) + " --delay 80 1");
    }

    // What a task bar or window list does when the user picks window from it.
    static bool Activate(xcb_window_t window) { return Run("xdotool windowactivate --sync " + std::to_string(window)); }

private:
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    xcb_atom_t Atom(const char* name) const
    {
        const auto cookie =
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    std::string AtomName(xcb_atom_t atom) const
    {
        const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr), &std::free);
        if (!reply) return {};
        return std::string(xcb_get_atom_name_name(reply.get()),
                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    }

    // The 32-bit values of window's property name of type; empty when it has none.
    std::vector<uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type) const
    {
        constexpr uint32_t kMaxValues = 1024;
        const auto cookie = xcb_get_property(m_connection, 0, window, Atom(name), type, 0, kMaxValues);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32) return {};
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

}  // namespace desktoptest
