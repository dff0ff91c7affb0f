// The real X desktop a desktop test runs on: an Xvfb server of 1280 x 800 with the openbox window
// manager, which with-desktop.sh starts for each process of the test program (ctest runs them
// through it) and stops however the program ends. Window placement, maximised MDI children and
// status tips behave there as on a user's desktop, which the offscreen platform does not show.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace desktoptest {

// Whether the program runs on that desktop: with-desktop.sh gives it Qt's X platform there, where
// ctest gives the offscreen one; without Xvfb or openbox it leaves ctest's.
inline bool OnTheDesktop()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string_view(platform) == "xcb" && std::getenv("DISPLAY");
}

// Whether program is found on the path.
inline bool Installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace desktoptest
