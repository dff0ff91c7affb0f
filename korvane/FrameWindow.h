// The widget of a frame window (QMainWindow, QMdiSubWindow): its close box asks the frame with
// a posted WM_CLOSE, so the frame decides and may destroy the widget outside its own event.
#pragma once

#include "kit/window.h"

#include <QCloseEvent>

template <typename Widget>
class CloseAskingWidget : public Widget {
public:
    explicit CloseAskingWidget(kit::CWnd& frame) : m_frame(frame) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_frame.PostMessage(WM_CLOSE);
    }

private:
    kit::CWnd& m_frame;
};
