// The desktop around the program: cursors, and opening a file with the desktop's application.
#pragma once

#include "kit/wintypes.h"

#include <functional>
#include <string>

namespace kit {

class CWnd;

inline constexpr UINT IDC_ARROW = 32512;
inline constexpr UINT IDC_WAIT = 32514;
inline constexpr UINT IDC_SIZENS = 32645;

// Shows the wait cursor over the whole program while it exists.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The cursor shown while the pointer is over window (IDC_ARROW, IDC_SIZENS or IDC_WAIT).
void SetWindowCursor(CWnd& window, UINT cursor);

// Opens the file with the desktop's application for its type. The path goes to the desktop as
// one argument and never through a shell. FALSE when nothing could be started.
BOOL OpenWithDesktop(const std::string& path);

// Tests replace what OpenWithDesktop does (nullptr: the desktop again).
void SetDesktopOpener(std::function<BOOL(const std::string& path)> opener);

}  // namespace kit
