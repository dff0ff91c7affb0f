// The frame of the kit's top-level dialogs and message boxes (internal to the kit).
#pragma once

#include <Qt>

class QWidget;

namespace kit {

// The title-bar boxes a dialog has besides its caption.
struct FrameBoxes {
    bool close = true;
    bool minimize = false;
    bool maximize = false;
};

// Makes window a top-level window whose title bar carries the given boxes and no others: a dialog
// of its owner (of the application when it has none), or, with type Qt::Window, an ordinary window
// of the desktop that task bars and window lists show on its own. Some window managers (openbox)
// draw the minimise and maximise boxes on every dialog whatever it asks for; a window without them
// returns from a minimised or maximised state at once, so that a modal one cannot vanish from the
// screen while it still blocks its owner.
void SetDialogFrame(QWidget& window, FrameBoxes boxes, Qt::WindowType type = Qt::Dialog);

}  // namespace kit
