// A channel window's view on the offscreen platform: the program-wide CCANGlobal with its
// message boxes recorded, a document with a ChannelDescriptor of a directly driven virtual
// device, and a frame with the five tool flags, its window and two send dialogs.
#pragma once

#include "ChannelFixture.h"
#include "ChannelMessages.h"
#include "FrameTestTexts.h"
#include "KorvaneView.h"
#include "QtApp.h"

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

inline void EnsureApplication()
{
    App();
    LoadBuiltInResources();
}

// A kit window that records the messages it gets.
class RecordingWindow : public kit::CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
    };

    RecordingWindow() { CreateHandle(new QWidget); }
    ~RecordingWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER || message == WM_CLOSE) {
            messages.push_back({message, wParam});
            return 0;
        }
        return kit::CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<Message> messages;
};

// How many times the window got the message.
inline int CountOf(const RecordingWindow& window, UINT message)
{
    int count = 0;
    for (const auto& m : window.messages) count += m.message == message;
    return count;
}

// The program-wide object with its message boxes recorded instead of shown.
class RecordingGlobal : public CCANGlobal {
public:
    using CCANGlobal::CCANGlobal;

    struct Box {
        std::string text;
        int level;
    };

    int ShowMessageBox(kit::CWnd*, const char* text, int level, unsigned) override
    {
        boxes.push_back({text ? text : "", level});
        return 1;
    }

    std::vector<Box> boxes;
};

class TestDocument : public IChannelDocument {
public:
    explicit TestDocument(ChannelDescriptor& channel) : channel_(channel) {}
    ChannelDescriptor& GetChannel() override { return channel_; }
    BOOL IsAutoStart() const override { return autoStart; }
    void SetTitle(const std::string& newTitle) override { title = newTitle; }

    BOOL autoStart = FALSE;
    std::string title;

private:
    ChannelDescriptor& channel_;
};

// The child frame: tool flags, its own window, two send dialogs and the main frame's broadcast
// to the views it is given.
class TestChannelFrame : public IChannelFrame {
public:
    const std::atomic<int>* ToolOpenFlags() const override { return toolOpen.data(); }
    HWND GetFrameWindow() const override { return window.GetSafeHwnd(); }
    HWND GetSendDialog(int index) const override { return sendDialogs[index].GetSafeHwnd(); }
    void BroadcastToViews(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        for (CKorvaneView* view : views) view->SendMessage(message, wParam, lParam);
    }
    bool TakesActions() const override { return true; }

    std::array<std::atomic<int>, ChannelFrameLink::kToolCount> toolOpen{};
    RecordingWindow window;
    RecordingWindow sendDialogs[kSendDialogCount];
    std::vector<CKorvaneView*> views;
};

class ViewFixture : public testing::Test {
protected:
    static constexpr int kDevType = 4;

    ViewFixture()
    {
        global = std::make_unique<RecordingGlobal>(testsupport::MakeProgramFolder(dir));
        device.name = "Virtual";
        device.devType = kDevType;
        device.channelCount = 4;
        device.pluginFile = "none.so";
    }

    ~ViewFixture() override
    {
        views.clear();
        documents.clear();
    }

    // A view of channel canIndex of device devIndex in a window of its own, in the fixture's frame.
    CKorvaneView& OpenView(int devIndex, int canIndex, BOOL autoStart = FALSE)
    {
        return OpenViewIn(frame, devIndex, canIndex, autoStart);
    }

    // The same in the frame given.
    CKorvaneView& OpenViewIn(TestChannelFrame& in, int devIndex, int canIndex, BOOL autoStart = FALSE)
    {
        auto descriptor = std::make_unique<ChannelDescriptor>();
        descriptor->device = &device;
        descriptor->channel = PluginChannel{kDevType, devIndex, canIndex, nullptr};
        global->m_channels.push_back(std::move(descriptor));
        documents.push_back(std::make_unique<TestDocument>(*global->m_channels.back()));
        documents.back()->autoStart = autoStart;
        views.push_back(std::make_unique<CKorvaneView>(*global, *documents.back(), in));
        CKorvaneView& view = *views.back();
        in.views.push_back(&view);
        host.resize(800, 400);
        view.Create(&host);
        view.GetWidget()->resize(800, 400);
        return view;
    }

    // The message boxes shown, as "level:text".
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> shown;
        for (const auto& box : global->boxes) shown.push_back(std::to_string(box.level) + ":" + box.text);
        return shown;
    }

    // The application exists before any window of the fixture.
    struct Application {
        Application() { EnsureApplication(); }
    } application;
    TempDir dir;
    std::unique_ptr<RecordingGlobal> global;
    DeviceRecord device;
    TestChannelFrame frame;
    QWidget host;
    std::vector<std::unique_ptr<TestDocument>> documents;
    std::vector<std::unique_ptr<CKorvaneView>> views;
};

}  // namespace testsupport
