// Four channel windows receiving one paced 1 Mbit/s virtual bus at full load: a fifth channel
// sends as fast as the bus takes frames; every window must count every frame sent, and the UI
// thread repaints the four lists (timer 11) meanwhile; every 100 ms each list is repainted
// synchronously and timed. The run lasts
// KORVANE_LOAD_SECONDS seconds (2 unless set; 60 for the full figure).
#include "BenchSupport.h"
#include "ChannelWindowLinks.h"
#include "KorvaneView.h"
#include "Resources.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

constexpr int kDevType = 4;
constexpr int kReceivers = 4;

double LoadSeconds()
{
    const char* text = std::getenv("KORVANE_LOAD_SECONDS");
    return text ? std::atof(text) : 2.0;
}

// The longest and the mean time of a list's synchronous repaint.
struct PaintTimes {
    double maxMs = 0;
    double totalMs = 0;
    int paints = 0;
    int over20Ms = 0;

    void Repaint(QWidget* viewport)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        viewport->repaint();
        const double ms = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
        maxMs = std::max(maxMs, ms);
        totalMs += ms;
        ++paints;
        over20Ms += ms > 20;
    }
};

class BenchDocument : public IChannelDocument {
public:
    explicit BenchDocument(ChannelDescriptor& channel) : channel_(channel) {}
    ChannelDescriptor& GetChannel() override { return channel_; }
    BOOL IsAutoStart() const override { return FALSE; }
    void SetTitle(const std::string&) override {}

private:
    ChannelDescriptor& channel_;
};

class BenchFrame : public IChannelFrame {
public:
    const std::atomic<int>* ToolOpenFlags() const override { return toolOpen.data(); }
    HWND GetFrameWindow() const override { return nullptr; }
    HWND GetSendDialog(int) const override { return nullptr; }
    void BroadcastToViews(UINT, WPARAM, LPARAM) override {}
    bool TakesActions() const override { return true; }

    std::array<std::atomic<int>, ChannelFrameLink::kToolCount> toolOpen{};
};

// Sends on device 1 channel 0 as fast as the bus takes frames until stop; counts what it took.
void SendAtFullLoad(const std::atomic<bool>& stop, uint64_t& sent)
{
    CanInitConfig init{};
    init.accMask = 0xFFFFFFFF;
    init.filterMode = 1;
    init.btr1 = 0x14;  // 1 Mbit/s
    VCI_OpenDevice(kDevType, 1, 0);
    VCI_InitCAN(kDevType, 1, 0, &init);
    VCI_StartCAN(kDevType, 1, 0);
    CanFrame frames[100];
    for (int i = 0; i < 100; ++i) frames[i] = benchsupport::StoredFrame(static_cast<uint32_t>(i)).frame;
    while (!stop.load()) {
        const int32_t taken = VCI_Transmit(kDevType, 1, 0, frames, 100);
        if (taken > 0) sent += static_cast<uint64_t>(taken);
        if (taken < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the UI thread's events; every 100 ms each list is also repainted at once, timed.
void RunEvents(int milliseconds, const std::vector<QWidget*>& lists, PaintTimes& times)
{
    QElapsedTimer elapsed, sinceRepaint;
    elapsed.start();
    sinceRepaint.start();
    while (elapsed.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (sinceRepaint.elapsed() < 100) continue;
        for (QWidget* list : lists) times.Repaint(list);
        sinceRepaint.restart();
    }
}

void BM_FourChannelsAtFullLoad(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_view_bus_load";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    LoadKorvaneResources();
    benchsupport::ProgramFolder folder;
    DeviceRecord device;
    device.name = "Virtual";
    device.devType = kDevType;
    device.channelCount = 4;
    device.pluginFile = "none.so";
    BenchFrame frame;
    PaintTimes paintTimes;
    std::vector<QWidget*> lists;
    QWidget host;
    host.resize(1000, 4 * 300);
    std::vector<std::unique_ptr<ChannelDescriptor>> channels;
    std::vector<std::unique_ptr<BenchDocument>> documents;
    std::vector<std::unique_ptr<CKorvaneView>> views;
    for (int i = 0; i < kReceivers; ++i) {
        channels.push_back(std::make_unique<ChannelDescriptor>());
        channels.back()->device = &device;
        channels.back()->channel = PluginChannel{kDevType, 0, i, nullptr};
        documents.push_back(std::make_unique<BenchDocument>(*channels.back()));
        views.push_back(std::make_unique<CKorvaneView>(folder.global, *documents.back(), frame));
        views.back()->Create(&host);
        views.back()->GetWidget()->setGeometry(0, i * 300, 1000, 300);
        lists.push_back(static_cast<QAbstractItemView*>(views.back()->m_list.GetWidget())->viewport());
        views.back()->StartChannel();
    }
    host.show();
    uint64_t sent = 0;
    double sendingSeconds = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        QElapsedTimer sending;
        sending.start();
        std::thread sender(SendAtFullLoad, std::cref(stop), std::ref(sent));
        PaintTimes firstPaints;  // fonts and glyphs of the cells load at their first paint
        RunEvents(300, lists, firstPaints);
        RunEvents(static_cast<int>(LoadSeconds() * 1000), lists, paintTimes);
        stop = true;
        sender.join();
        sendingSeconds = static_cast<double>(sending.elapsed()) / 1000;
        RunEvents(1500, lists, paintTimes);  // the bus drains the transmit queue; the windows take the rest
    }
    uint64_t mismatch = 0;
    for (int i = 0; i < kReceivers; ++i) {
        views[i]->StopChannel();
        const uint64_t received = channels[i]->rxCount.load();
        mismatch += received > sent ? received - sent : sent - received;
    }
    VCI_ResetCAN(kDevType, 1, 0);
    VCI_CloseDevice(kDevType, 1);
    views.clear();
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["rx_mismatch"] = static_cast<double>(mismatch);
    state.counters["frames_per_s"] = static_cast<double>(sent) / sendingSeconds;
    state.counters["paints"] = paintTimes.paints;
    state.counters["paint_max_ms"] = paintTimes.maxMs;
    state.counters["paints_over_20ms"] = paintTimes.over20Ms;
    state.counters["paint_mean_ms"] = paintTimes.paints ? paintTimes.totalMs / paintTimes.paints : 0;
}
BENCHMARK(BM_FourChannelsAtFullLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
