// A window standing in for a channel window or a channel frame: it notes every private message
// it receives.
#pragma once

#include "kit/window.h"

#include <QWidget>

#include <vector>

namespace testsupport {

class MessageProbe : public kit::CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    MessageProbe() { CreateHandle(new QWidget); }
    ~MessageProbe() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message < WM_USER) return kit::CWnd::WindowProc(message, wParam, lParam);
        messages.push_back({message, wParam, lParam});
        return 0;
    }

    int Count(UINT message) const
    {
        int n = 0;
        for (const Message& m : messages) n += m.message == message ? 1 : 0;
        return n;
    }

    std::vector<Message> messages;
};

}  // namespace testsupport
