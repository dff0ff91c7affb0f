// Building a 60-control dialog from a cached template, posting messages from a worker thread of
// one module to a window of another, and refreshing a shown owner-data list by its row count.
#include "kit/dialog.h"
#include "kit/report_model.h"
#include "kit/resources.h"
#include "kit/window.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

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

// A shown owner-data report list of range(0) rows refreshed by setting the same row count
// (range(1) 1: keeping the view, as the traffic window's table; 0: afresh, as the channel list
// and the analyser's lists), then painted. "cells" counts the cells asked per refresh.
void BM_RefreshOwnerDataListBySameCount(benchmark::State& state)
{
    App();
    kit::LoadModuleResources(
        R"(<resource CompactMode="1"><dialog id="901" style="-2134376320" position="0, 0, 400, 300" caption="List">)"
        R"(<control id="1000" class="SysListView32" style="1342181377" position="0, 0, 400, 300"/>)"
        R"(</dialog></resource>)");
    const kit::DLGTEMPLATEINFO* dialogTemplate = kit::XTPResourceManager()->LoadDialogTemplate(901);
    kit::CDialog dialog;
    kit::ReportModel* list = dialogTemplate && dialog.CreateIndirect(*dialogTemplate)
                                 ? kit::ReportModelOf(dialog.GetDlgItem(1000))
                                 : nullptr;
    if (!list) {
        state.SkipWithError("no list");
        return;
    }
    for (int column = 0; column < 5; ++column) list->InsertColumn(column, "Column", 80);
    int64_t cells = 0;
    int generation = 0;
    list->SetOwnerData([&](int row, int column) {
        ++cells;
        return std::to_string(generation + row + column);
    });
    const auto rows = static_cast<int>(state.range(0));
    const bool keepView = state.range(1) != 0;
    list->SetItemCount(rows);
    dialog.GetWidget()->show();
    QCoreApplication::processEvents();
    cells = 0;
    for (auto _ : state) {
        ++generation;
        list->SetItemCount(rows, keepView);
        QCoreApplication::processEvents();
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells) / static_cast<double>(state.iterations()));
    dialog.DestroyWindow();
}
BENCHMARK(BM_RefreshOwnerDataListBySameCount)
    ->ArgsProduct({{100, 8193, 1000000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// A window of another module (the kit tests' module_a.so), fed by a worker thread of this one.
void BM_PostMessagesToAnotherModulesWindow(benchmark::State& state)
{
    App();
    void* module = dlopen(KIT_TEST_MODULE_DIR "/module_a.so", RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        state.SkipWithError(dlerror());
        return;
    }
    const auto createWindow = reinterpret_cast<HWND (*)()>(dlsym(module, "Module_CreateWindow"));
    const auto receivedCount = reinterpret_cast<std::size_t (*)(HWND)>(dlsym(module, "Module_ReceivedCount"));
    const auto received = reinterpret_cast<void (*)(HWND, std::vector<WPARAM>*)>(dlsym(module, "Module_Received"));
    const auto destroy = reinterpret_cast<void (*)(HWND)>(dlsym(module, "Module_Destroy"));
    const auto count = static_cast<WPARAM>(state.range(0));
    for (auto _ : state) {
        const HWND window = createWindow();
        std::thread sender([=] {
            for (WPARAM i = 0; i < count; ++i) PostMessage(window, WM_USER, i, 0);
        });
        while (receivedCount(window) < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sender.join();
        state.PauseTiming();
        std::vector<WPARAM> values;
        received(window, &values);
        for (WPARAM i = 0; i < count; ++i) {
            if (values[i] != i) state.SkipWithError("messages out of order");
        }
        destroy(window);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    dlclose(module);
}
BENCHMARK(BM_PostMessagesToAnotherModulesWindow)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
