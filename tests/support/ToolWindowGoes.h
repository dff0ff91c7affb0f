// The ways a channel tool window goes while one of its message boxes or file dialogs is open: its
// host closes it (its channel window closed, or the program ending closes every channel), Qt
// closes it (the application quitting closes every window), or its plug-in unloads. The box goes
// with the window and answers IDCANCEL; the code that waited on it must not touch the window.
#pragma once

#include "kit/window.h"

#include <QFileDialog>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

namespace testsupport {

enum class ToolWindowGoes { ClosedByHost, ClosedAtQuit, Unloaded };

inline const char* Name(ToolWindowGoes how)
{
    switch (how) {
    case ToolWindowGoes::ClosedByHost: return "closed_by_host";
    case ToolWindowGoes::ClosedAtQuit: return "closed_at_quit";
    default: return "unloaded";
    }
}

inline void PrintTo(ToolWindowGoes how, std::ostream* out)
{
    *out << Name(how);
}

inline constexpr ToolWindowGoes kEveryWayAToolWindowGoes[] = {ToolWindowGoes::ClosedByHost,
                                                              ToolWindowGoes::ClosedAtQuit, ToolWindowGoes::Unloaded};

// A box or file dialog of a tool window as a test's case: Box names what brings it up.
template <class Box>
struct ToolBoxCase {
    const char* name;
    Box box;
    const char* text;  // the box's text; nullptr for a file dialog
};

template <class Box>
void PrintTo(const ToolBoxCase<Box>& c, std::ostream* out)
{
    *out << c.name;
}

// What BoxSeen's text is for the case's box.
template <class Box>
std::string SeenText(const ToolBoxCase<Box>& c)
{
    return c.text ? c.text : "files";
}

// The name of a test of a box (a ToolBoxCase) whose window goes some way (a ToolWindowGoes).
template <class ParamInfo>
std::string ToolBoxTestName(const ParamInfo& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + Name(std::get<1>(info.param));
}

// Makes host's window of app, a tool's application object, go as how says.
template <class App>
void MakeToolWindowGo(App& app, HWND host, ToolWindowGoes how)
{
    switch (how) {
    case ToolWindowGoes::ClosedByHost: app.CloseWindow(host); return;
    case ToolWindowGoes::ClosedAtQuit:
        if (auto* window = app.FindWindow(host)) window->GetWidget()->close();
        return;
    case ToolWindowGoes::Unloaded: app.CloseAllWindows(); return;
    }
}

// What a test saw of a box whose window it made go: the box's text ("files" for a file dialog),
// and whether the window stayed.
struct BoxSeen {
    std::string text;
    bool windowStayed = false;
};

// An action for the box (ModalAnswers::OnNextModal): notes it and makes host's window go. A window
// that stays is noted, and its box closed so that the test goes on.
template <class App>
std::function<void(QWidget*)> MakeWindowOfBoxGo(App& app, HWND host, ToolWindowGoes how, BoxSeen& seen)
{
    return [&app, host, how, &seen](QWidget* box) {
        seen.text = qobject_cast<QFileDialog*>(box) ? "files" : box->property("text").toString().toStdString();
        const kit::CWnd* owner = kit::CWnd::FromWidget(box->parentWidget());
        const HWND window = owner ? owner->GetSafeHwnd() : nullptr;
        MakeToolWindowGo(app, host, how);
        seen.windowStayed = ::IsWindow(window);
        if (seen.windowStayed) box->close();
    };
}

}  // namespace testsupport
