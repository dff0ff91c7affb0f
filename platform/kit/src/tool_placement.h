// Where a tool's top-level window opens (internal to the kit; CDialog::SetToolHost states the
// rule).
#pragma once

#include "kit/wintypes.h"

class QWidget;

namespace kit {

// Moves window, a top-level window not shown yet, to where a tool window of host opens. Nothing
// when host is no window.
void PlaceToolWindow(QWidget& window, HWND host);

}  // namespace kit
