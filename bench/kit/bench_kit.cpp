// Building a 60-control dialog from a cached template, and posting messages across threads.
#include "kit/dialog.h"
#include "kit/resources.h"
#include "kit/window.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_kit";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A dialog of 60 controls of the common classes, as the send and set-up dialogs have them.
std::string SixtyControlDialog()
{
    const char* controls[] = {
        R"(class="STATIC" style="1342177280" caption="Label")",
        R"(class="EDIT" style="1350631552" caption="00 11 22")",
        R"(class="COMBOBOX" style="1344339971")",
        R"(class="BUTTON" style="1342242819" caption="Check")",
        R"(class="BUTTON" style="1342242816" caption="Push")",
        R"(class="BUTTON" style="1342308361" caption="Radio")",
    };
    std::string xml = R"(<resource CompactMode="1"><dialog id="900" style="-2134376320" position="0, 0, 400, 300" caption="Bench">)";
    for (int i = 0; i < 60; ++i) {
        xml += "<control id=\"" + std::to_string(1000 + i) + "\" " + controls[i % 6] + " position=\"" +
               std::to_string(10 + (i % 6) * 60) + ", " + std::to_string(10 + (i / 6) * 25) + ", 55, 14\"/>";
    }
    return xml + "</dialog></resource>";
}

void BM_BuildSixtyControlDialog(benchmark::State& state)
{
    App();
    kit::LoadModuleResources(SixtyControlDialog());
    const kit::DLGTEMPLATEINFO* dialogTemplate = kit::XTPResourceManager()->LoadDialogTemplate(900);
    if (!dialogTemplate || dialogTemplate->count != 60) {
        state.SkipWithError("no template");
        return;
    }
    for (auto _ : state) {
        kit::CDialog dialog;
        dialog.CreateIndirect(*dialogTemplate);
        benchmark::DoNotOptimize(dialog.GetDlgItem(1059));
        dialog.DestroyWindow();
    }
}
BENCHMARK(BM_BuildSixtyControlDialog)->Unit(benchmark::kMillisecond);

class CountingWindow : public kit::CWnd {
public:
    CountingWindow() { CreateHandle(nullptr); }
    ~CountingWindow() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_USER) return kit::CWnd::WindowProc(message, wParam, lParam);
        inOrder = inOrder && wParam == received;
        ++received;
        return 0;
    }
    WPARAM received = 0;
    bool inOrder = true;
};

void BM_PostMessagesFromAnotherThread(benchmark::State& state)
{
    App();
    const auto count = static_cast<WPARAM>(state.range(0));
    for (auto _ : state) {
        CountingWindow window;
        const HWND hWnd = window.GetSafeHwnd();
        std::thread sender([=] {
            for (WPARAM i = 0; i < count; ++i) PostMessage(hWnd, WM_USER, i, 0);
        });
        while (window.received < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sender.join();
        if (window.received != count || !window.inOrder) state.SkipWithError("messages lost or out of order");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_PostMessagesFromAnotherThread)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
