// The frame of the kit's top-level dialogs and message boxes (internal to the kit).
#pragma once

class QWidget;

namespace kit {

// The title-bar boxes a dialog has besides its caption.
struct FrameBoxes {
    bool close = true;
    bool minimize = false;
    bool maximize = false;
};

// Makes window a top-level dialog whose title bar carries the given boxes and no others. Some
// window managers (openbox) draw the minimise and maximise boxes on every dialog whatever it
// asks for; a dialog without them returns from a minimised or maximised state at once, so that a
// modal one cannot vanish from the screen while it still blocks its owner.
void SetDialogFrame(QWidget& window, FrameBoxes boxes);

}  // namespace kit
