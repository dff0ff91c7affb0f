// The analyser's frame flow: DBC_AddFrame's work per call, four threads feeding one window
// while it refreshes, and decoding the selected row into the signal list.
#include "SandrelApp.h"

#include "QtApp.h"
#include "TempDir.h"
#include "kit/profile.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kKinds = 5000;
constexpr uint32_t kBatch = 100;

// A program folder whose remembered protocol has an 8-signal message with identifier 0x100.
class Folder {
public:
    Folder()
    {
        std::filesystem::create_directories(dir.path() / "language");
        std::string dbc = "BO_ 256 Eight: 8 Node\n";
        for (int s = 0; s < 8; ++s) dbc += " SG_ S" + std::to_string(s) + " : " + std::to_string(8 * s) + "|8@1+ (0.5,1) [0|255] \"\" Node\n";
        kit::WriteProfileString(dir.file("language/config.ini"), "PATH", "Path", dir.write("eight.dbc", dbc));
    }
    std::string Path() const { return dir.path().string(); }
    testsupport::TempDir dir;
};

// A window of its own on a host window.
struct OpenAnalyser {
    OpenAnalyser() : app(folder.Path())
    {
        app.OpenWindow(HostHandle());
        window = app.FindWindow(HostHandle());
        testsupport::Pump();
    }
    HWND HostHandle() { return hostWidget.GetSafeHwnd(); }

    struct HostWidget : kit::CWnd {
        HostWidget() { CreateHandle(new QWidget); }
        ~HostWidget() override { DestroyWindow(); }
    };

    QApplication& qt = testsupport::App();
    Folder folder;
    HostWidget hostWidget;
    CSandrelDLLApp app;
    CSandrelDlg* window = nullptr;
};

std::vector<CanFrame> Frames(uint32_t first)
{
    std::vector<CanFrame> frames(kBatch);
    for (uint32_t i = 0; i < kBatch; ++i) {
        frames[i].id = 0x18000000 | ((first + i) % kKinds);
        frames[i].isExtended = 1;
        frames[i].dataLen = 8;
        frames[i].data[0] = static_cast<uint8_t>(first + i);
    }
    return frames;
}

void BM_AddFrameCallOf100(benchmark::State& state)
{
    OpenAnalyser analyser;
    const std::vector<CanFrame> frames = Frames(0);
    int64_t calls = 0;
    for (auto _ : state) {
        analyser.app.PostFrames(analyser.HostHandle(), frames.data(), kBatch, 0);
        if (++calls % 100 == 0) {
            state.PauseTiming();
            testsupport::Pump();  // the window takes the batch, so memory stays flat
            state.ResumeTiming();
        }
    }
    testsupport::Pump();
}
BENCHMARK(BM_AddFrameCallOf100);

// Four threads each add batches of 100 from 5000 kinds while the window refreshes every 50 ms;
// counters: frames taken into the rings per second and the latest 50 ms tick.
void BM_FourThreadsIntoTheRings(benchmark::State& state)
{
    OpenAnalyser analyser;
    constexpr uint32_t kPerThread = 200000;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < 4; ++t) {
            threads.emplace_back([&analyser, t] {
                for (uint32_t sent = 0; sent < kPerThread; sent += kBatch) {
                    const std::vector<CanFrame> frames = Frames(t * kPerThread + sent);
                    analyser.app.PostFrames(analyser.HostHandle(), frames.data(), kBatch, 0);
                }
            });
        }
        QElapsedTimer clock;
        clock.start();
        int64_t lastTick = 0;
        int64_t latestTick = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const int64_t now = clock.elapsed();
            latestTick = std::max(latestTick, now - lastTick);
            lastTick = now;
        });
        ticks.start(50);
        std::atomic<bool> done{false};
        std::thread joiner([&] {
            for (std::thread& thread : threads) thread.join();
            done = true;
        });
        testsupport::PumpUntil([&] { return done.load(); }, 600000);
        joiner.join();
        // A last frame of its own marks the end of what the threads sent.
        CanFrame last{};
        last.id = 0x7FF;
        analyser.app.PostFrames(analyser.HostHandle(), &last, 1, 1);
        testsupport::PumpUntil([&] {
            CFrameData row;
            const uint32_t count = analyser.window->m_allFrames.count();
            return count > 0 && analyser.window->m_allFrames.GetAt(count - 1, row) && row.frame.id == 0x7FF;
        }, 600000);
        const double seconds = clock.elapsed() / 1000.0;
        state.SetIterationTime(seconds);
        state.counters["frames_per_s"] = 4.0 * kPerThread / seconds;
        state.counters["latest_tick_ms"] = static_cast<double>(latestTick);
        state.counters["classified_rows"] = analyser.window->m_classifiedFrames.count();
    }
}
BENCHMARK(BM_FourThreadsIntoTheRings)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DecodeSelectedRowOf8Signals(benchmark::State& state)
{
    OpenAnalyser analyser;
    CanFrame frame{};
    frame.id = 0x100;
    frame.dataLen = 8;
    analyser.app.PostFrames(analyser.HostHandle(), &frame, 1, 0);
    testsupport::Pump();
    for (auto _ : state) analyser.window->DecodeSelection(0);
    state.counters["signals"] = static_cast<double>(analyser.window->m_signalList.m_values.size());
}
BENCHMARK(BM_DecodeSelectedRowOf8Signals);

}  // namespace
