// A small module for the tests of one window system across modules: built twice (module_a.so,
// module_b.so), each with its own built-in string and its own kit module part.
#include "kit/module_strings.h"
#include "kit/msgbox.h"
#include "kit/resources.h"
#include "kit/window.h"

#include <QWidget>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_BATCH = WM_USER + 1;

std::atomic<long> g_freedBatches = 0;

// A batch of frames handed over with WM_BATCH: owned by the message until handled or discarded.
struct Batch {
    ~Batch() { ++g_freedBatches; }
};

// Records every private message it receives; frees batch messages it is handed.
class RecordingWindow : public kit::CWnd {
public:
    RecordingWindow()
    {
        CreateHandle(new QWidget);
        SetMessageDiscard(WM_BATCH, [](WPARAM, LPARAM lParam) { delete reinterpret_cast<Batch*>(lParam); });
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_BATCH) {
            delete reinterpret_cast<Batch*>(lParam);
            return 1;
        }
        if (message >= WM_USER) {
            std::lock_guard guard(lock);
            received.push_back(wParam);
            return static_cast<LRESULT>(wParam) * 2;
        }
        return kit::CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override { delete this; }

    std::mutex lock;
    std::vector<WPARAM> received;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Module_Init(const char* text)
{
    const std::string xml = std::string(R"(<resource CompactMode="1"><string id="1" value=")") + text + R"("/></resource>)";
    kit::LoadModuleResources(xml);
}

__attribute__((visibility("default"))) bool Module_String(unsigned id, std::string* text)
{
    return kit::XTPResourceManager()->LoadString(text, id) != FALSE;
}

__attribute__((visibility("default"))) HWND Module_CreateWindow()
{
    return (new RecordingWindow)->GetSafeHwnd();
}

__attribute__((visibility("default"))) void Module_Received(HWND window, std::vector<WPARAM>* received)
{
    auto* recorder = dynamic_cast<RecordingWindow*>(kit::CWnd::FromHandle(window));
    if (!recorder) return;
    std::lock_guard guard(recorder->lock);
    *received = recorder->received;
}

__attribute__((visibility("default"))) std::size_t Module_ReceivedCount(HWND window)
{
    auto* recorder = dynamic_cast<RecordingWindow*>(kit::CWnd::FromHandle(window));
    if (!recorder) return 0;
    std::lock_guard guard(recorder->lock);
    return recorder->received.size();
}

__attribute__((visibility("default"))) BOOL Module_IsWindow(HWND window)
{
    return IsWindow(window);
}

__attribute__((visibility("default"))) BOOL Module_Post(HWND window, UINT message, WPARAM wParam)
{
    return PostMessage(window, message, wParam, 0);
}

__attribute__((visibility("default"))) LRESULT Module_Send(HWND window, UINT message, WPARAM wParam)
{
    return SendMessage(window, message, wParam, 0);
}

__attribute__((visibility("default"))) BOOL Module_PostBatch(HWND window)
{
    auto* batch = new Batch;
    if (PostMessage(window, WM_BATCH, 0, reinterpret_cast<LPARAM>(batch))) return TRUE;
    delete batch;
    return FALSE;
}

__attribute__((visibility("default"))) long Module_FreedBatches()
{
    return g_freedBatches;
}

// Asks a question in a box owned by the window and returns the answer, as a tool's code does.
__attribute__((visibility("default"))) int Module_Ask(HWND window)
{
    return kit::MessageBox(kit::CWnd::FromHandle(window), "Replace?", "Module", MB_YESNO);
}

__attribute__((visibility("default"))) void Module_Destroy(HWND window)
{
    if (kit::CWnd* recorder = kit::CWnd::FromHandle(window)) recorder->DestroyWindow();
}

}
