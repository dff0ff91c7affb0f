// A channel frame of the main program standing in for the error display's host: it counts the
// display's close messages.
#pragma once

#include "kit/window.h"

#include <QWidget>

#include <functional>

namespace tovrintest {

inline constexpr UINT kErrorInfoClosed = 0x4A3;

class HostFrame : public kit::CWnd {
public:
    HostFrame() { CreateHandle(new QWidget); }
    ~HostFrame() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kErrorInfoClosed) return kit::CWnd::WindowProc(message, wParam, lParam);
        ++closedMessages;
        if (onClosed) onClosed();
        return 0;
    }

    int closedMessages = 0;
    std::function<void()> onClosed;
};

}  // namespace tovrintest
