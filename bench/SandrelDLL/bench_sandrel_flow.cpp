// The analyser's frame flow: DBC_AddFrame's work per call, four senders feeding one window at
// the rate of four full buses and unpaced while it refreshes, and decoding the selected row into
// the signal list.
#include "SandrelApp.h"
#include "SandrelResources.h"

#include "QtApp.h"
#include "TempDir.h"
#include "kit/profile.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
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

// An analyser window that notes when its 50 ms refresh runs.
class TimedAnalyser : public CSandrelDlg {
public:
    using CSandrelDlg::CSandrelDlg;

    void OnTimer(UINT_PTR id) override
    {
        if (id == kRefreshTimer) {
            const int64_t now = clock.elapsed();
            if (lastTick >= 0) latestTick = std::max(latestTick, now - lastTick);
            lastTick = now;
        }
        CSandrelDlg::OnTimer(id);
    }

    QElapsedTimer clock;
    int64_t lastTick = -1;
    int64_t latestTick = 0;
};

// Resident memory of the process in KiB.
double ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Four senders each hand the window batches of 100 from 5000 kinds, as DBC_AddFrame does under
// the application's lock, while the window refreshes every 50 ms; frames_per_s_each 0 sends
// unpaced. Counters: frames taken into the rings per second, the latest refresh tick, and the
// growth of resident memory from the end of the first second to the end.
void FourSendersIntoTheRings(benchmark::State& state, double framesPerSecondEach, uint32_t framesEach)
{
    testsupport::App();
    LoadSandrelResources();
    Folder folder;
    auto* window = new TimedAnalyser(folder.Path());
    window->Create(CSandrelDlg::IDD);
    const HWND handle = window->GetSafeHwnd();
    std::mutex appLock;
    for (auto _ : state) {
        window->clock.start();
        std::vector<std::thread> senders;
        for (uint32_t t = 0; t < 4; ++t) {
            senders.emplace_back([&, t] {
                const auto begin = std::chrono::steady_clock::now();
                for (uint32_t sent = 0; sent < framesEach; sent += kBatch) {
                    if (framesPerSecondEach > 0)
                        std::this_thread::sleep_until(begin + std::chrono::duration<double>(sent / framesPerSecondEach));
                    const std::vector<CanFrame> frames = Frames(t * framesEach + sent);
                    std::lock_guard guard(appLock);
                    window->m_inbox.Append(handle, frames.data(), kBatch, 0);
                }
            });
        }
        std::atomic<bool> done{false};
        std::thread joiner([&] {
            for (std::thread& sender : senders) sender.join();
            done = true;
        });
        testsupport::PumpUntil([&] { return window->clock.elapsed() >= 1000 || done.load(); },
                               std::chrono::minutes(10));
        const double residentAfterFirstSecond = ResidentKiB();
        testsupport::PumpUntil([&] { return done.load(); }, std::chrono::minutes(10));
        joiner.join();
        // A last frame of its own marks the end of what the senders sent.
        CanFrame last{};
        last.id = 0x7FF;
        window->m_inbox.Append(handle, &last, 1, 1);
        testsupport::PumpUntil(
            [&] {
                CFrameData row;
                const uint32_t count = window->m_allFrames.count();
                return count > 0 && window->m_allFrames.GetAt(count - 1, row) && row.frame.id == 0x7FF;
            },
            std::chrono::minutes(10));
        const double seconds = window->clock.elapsed() / 1000.0;
        state.SetIterationTime(seconds);
        state.counters["frames_per_s"] = 4.0 * framesEach / seconds;
        state.counters["latest_tick_ms"] = static_cast<double>(window->latestTick);
        state.counters["rss_growth_kib"] = ResidentKiB() - residentAfterFirstSecond;
        state.counters["classified_rows"] = window->m_classifiedFrames.count();
    }
    window->DestroyWindow();
}

// Four 1 Mbit/s buses at full load: about 85 000 frames per second in all, for 10 s.
void BM_FourSendersAtBusRate(benchmark::State& state) { FourSendersIntoTheRings(state, 85000.0 / 4, 212500); }
BENCHMARK(BM_FourSendersAtBusRate)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FourSendersUnpaced(benchmark::State& state) { FourSendersIntoTheRings(state, 0, 500000); }
BENCHMARK(BM_FourSendersUnpaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
