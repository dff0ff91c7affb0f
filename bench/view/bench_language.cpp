// The language switch with eight channel windows open: from the language command to the last
// relabelled window (the main frame's WM_LANG_CHANGED pass), alternating English and Chinese.
#include "KorvaneApp.h"
#include "MainFrame.h"
#include "Resources.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <memory>

namespace {

// Eight windows, one on each of channel indexes 0 to 7 of device 0.
constexpr int kChannelWindows = 8;
// The status pane the loop watches; a change in its text marks a switch as finished.
constexpr int kSendTimeLabelPane = 2;

// A language file from the program's folder, whose location the KORVANE_APP_DIR macro gives.
std::string ShippedLanguageFile(const char* name)
{
    return std::string(KORVANE_APP_DIR) + "/language/" + name;
}

void BM_SwitchWithEightChannelWindows(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_view_language";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    LoadKorvaneResources();
    testsupport::TempDir folder;
    // Qt keeps per-user settings under XDG_CONFIG_HOME, so pointing it into the temporary folder
    // keeps the run off the real profile.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.file("profile")));
    folder.write("cfg.ini", "[DEVICEINFO]\r\nCOUNT=1\r\n1=Octo|4|8|direct.so\r\n");
    folder.write("language/config.ini", "[LANGUAGES]\r\nCount=2\r\n0=4|2|zh_CN.UTF-8|Chinese.xml|Chinese\r\n"
                                        "1=9|1|en_US.UTF-8|English.xml|English\r\n[LAST]\r\nSel=0\r\n");
    // The two files that config.ini names; copy_file throws if a source is missing.
    for (const char* file : {"Chinese.xml", "English.xml"})
        std::filesystem::copy_file(ShippedLanguageFile(file), folder.file(std::string("language/") + file));
    {
        // The inner scope ends app and global while application still exists.
        CCANGlobal global(folder.path().string() + "/");
        CKorvaneApp app(global);
        if (!app.InitInstance()) {
            state.SkipWithError("the program did not start");
            return;
        }
        // Keeps that timer's handler out of the timed switches.
        app.GetMainFrame()->KillTimer(CMainFrame::kReopenTimer);
        for (int i = 0; i < kChannelWindows; ++i) {
            auto channel = std::make_unique<ChannelDescriptor>();
            channel->device = global.GetDevice(0);
            channel->channel = PluginChannel{4, 0, i, nullptr};
            ChannelDescriptor* opened = channel.get();
            // global owns the descriptor now; opened stays valid because only the owning pointer
            // moved.
            global.m_channels.push_back(std::move(channel));
            app.OpenChannelDocument(opened, FALSE);
        }
        QApplication::processEvents();
        int language = 0;
        for (auto _ : state) {
            // Alternates 1, 0, 1 and so on, so every iteration is a real switch.
            language = 1 - language;
            // Events are spun until this text changes, so the timing includes the posted
            // relabelling, not only the command.
            const std::string before = app.GetMainFrame()->GetPaneText(kSendTimeLabelPane);
            app.OnLanguageCommand(language);
            while (app.GetMainFrame()->GetPaneText(kSendTimeLabelPane) == before) QApplication::processEvents();
        }
        state.counters["windows"] = static_cast<double>(global.m_documents.size());
        app.GetMainFrame()->SendMessage(WM_CLOSE);
        app.ExitInstance();
    }
}

}  // namespace

// BENCHMARK_MAIN defines main, which runs every benchmark registered in this binary.
BENCHMARK(BM_SwitchWithEightChannelWindows)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
