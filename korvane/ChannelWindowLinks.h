// What a channel window's view needs of its document and of its child frame.
#pragma once

#include "CANGlobal.h"
#include "ChannelEngine.h"
#include "kit/wintypes.h"

#include <atomic>
#include <string>

class IChannelDocument {
public:
    virtual ~IChannelDocument() = default;
    virtual ChannelDescriptor& GetChannel() = 0;
    // Whether the channel starts by itself when its window opens.
    virtual BOOL IsAutoStart() const = 0;
    // The title the frame and its tab show.
    virtual void SetTitle(const std::string& title) = 0;
};

class IChannelFrame {
public:
    static constexpr int kSendDialogCount = 2;  // basic, advanced

    virtual ~IChannelFrame() = default;
    // The ChannelFrameLink::kToolCount tool-open flags, read by the receive and send threads.
    virtual const std::atomic<int>* ToolOpenFlags() const = 0;
    virtual HWND GetFrameWindow() const = 0;
    // The send dialog of index (0 basic, 1 advanced); null when it does not exist.
    virtual HWND GetSendDialog(int index) const = 0;
    // Sends the message to every channel window of the program (the main frame's broadcast).
    virtual void BroadcastToViews(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Whether a command or a send request starts anything now: not once the window's close or
    // the program's exit is under way, whose box may deliver one posted before it showed.
    virtual bool TakesActions() const = 0;
};
