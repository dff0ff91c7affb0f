// The error display's window with 100 000 rows stored, on the offscreen platform and the unpaced
// virtual bus.
#include "DataExportAs.h"
#include "ErrorInfoDlg.h"
#include "HostFrame.h"
#include "TempDir.h"
#include "TovrinApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint32_t kDeviceType = 4;
constexpr uint32_t kDeviceIndex = 0;
// Two nodes at 1 Mbit/s acknowledge each other's frames; a node at 500 kbit/s sees a bus error in
// every one of them.
constexpr uint32_t kSender = 0;
constexpr uint32_t kPartner = 1;
constexpr uint32_t kOtherRateNode = 2;
constexpr BYTE kBtr1For500k = 0x1C;
constexpr uint32_t kQuietChannel = 3;
constexpr uint32_t kStoredRows = 100000;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_tovrin";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void StartChannel(uint32_t canIndex, BYTE bitRate = 0x14)
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = bitRate;
    VCI_ResetCAN(kDeviceType, kDeviceIndex, canIndex);
    VCI_InitCAN(kDeviceType, kDeviceIndex, canIndex, &config);
    VCI_StartCAN(kDeviceType, kDeviceIndex, canIndex);
}

// The device and an application with one window on canIndex, its ring full.
class Display {
public:
    explicit Display(uint32_t canIndex)
    {
        VCI_OpenDevice(kDeviceType, kDeviceIndex, 0);
        app.OpenWindow(host.GetSafeHwnd(), {kDeviceType, kDeviceIndex, canIndex});
        window = app.FindWindow(host.GetSafeHwnd());
        CanErrorInfo record{};
        record.code = 0x10;
        for (uint32_t i = 0; i < kStoredRows; ++i) window->SplitErrorCode(record);
        QApplication::processEvents();
    }
    ~Display()
    {
        app.CloseWindow(host.GetSafeHwnd());
        VCI_CloseDevice(kDeviceType, kDeviceIndex);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    QApplication& qtApp = App();
    testsupport::TempDir folder;
    tovrintest::HostFrame host;
    CTovrinApp app{folder.path().string()};
    CErrorInfoDlg* window = nullptr;
};

// Starts the sender, its partner and the node at another bit rate with their error counters at 0.
void StartNodes()
{
    StartChannel(kSender);
    StartChannel(kPartner);
    StartChannel(kOtherRateNode, kBtr1For500k);
}

// From a record's arrival in the library (the bus error the node at another bit rate sees in one
// frame) until the list shows it as its last row.
void BM_NewRecordShown(benchmark::State& state)
{
    Display display(kOtherRateNode);
    CErrorInfoListCtrl& list = display.window->m_list;
    const CanFrame frame{};
    double worstMs = 0;
    for (auto _ : state) {
        StartNodes();
        QElapsedTimer clock;
        clock.start();
        VCI_Transmit(kDeviceType, kDeviceIndex, kSender, &frame, 1);
        const int last = static_cast<int>(kStoredRows) - 1;
        while (list.GetItemText(last, kRecColumn) != "1" || list.GetTopIndex() + list.GetCountPerPage() <= last)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000);
        // The next record must be told apart from this one.
        display.window->SplitErrorCode(CanErrorInfo{0x10, {0, 0, 0}, 0});
        QApplication::processEvents();
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_NewRecordShown)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's CPU time while the window's thread polls a quiet channel and the window thread
// sleeps: the poll thread's share, per second.
void BM_IdlePollThreadCpu(benchmark::State& state)
{
    Display display(kQuietChannel);
    StartChannel(kQuietChannel);
    double cpuMsPerSecond = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        cpuMsPerSecond = (ProcessCpuSeconds() - before) * 1000 / 2;
        QApplication::processEvents();
    }
    state.counters["cpu_ms_per_s"] = cpuMsPerSecond;
}
BENCHMARK(BM_IdlePollThreadCpu)->Iterations(1)->Unit(benchmark::kSecond);

// A close while a node keeps seeing bus errors in every frame of two others.
void BM_CloseDuringFlood(benchmark::State& state)
{
    App();
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto display = std::make_unique<Display>(kOtherRateNode);
        StartNodes();
        std::atomic<bool> stop{false};
        std::thread sender([&stop] {
            CanFrame frames[64]{};
            while (!stop) VCI_Transmit(kDeviceType, kDeviceIndex, kSender, frames, 64);
        });
        QElapsedTimer flooding;
        flooding.start();
        while (flooding.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        display->window->SendMessage(WM_CLOSE);
        worstMs = std::max(worstMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        stop = true;
        sender.join();
        display.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_CloseDuringFlood)->Iterations(5)->Unit(benchmark::kMillisecond);

// The export's work for a full list: each row copied out of the ring and written.
void BM_Export100000Rows(benchmark::State& state)
{
    App();
    testsupport::TempDir dir;
    TCycleBuffer<CErrorInfo> ring(kStoredRows);
    CErrorInfo row;
    row.code = 0x10;
    row.capture = 0xD9;
    for (uint32_t i = 0; i < kStoredRows; ++i) ring.Push(row);
    for (auto _ : state) {
        CDataExportAsCsv exporter(dir.file("ErrInfo.csv"));
        exporter.OpenNext();
        CErrorInfo record;
        for (uint32_t i = 0; i < kStoredRows && ring.GetAt(i, record); ++i) exporter.WriteRow(record);
        benchmark::DoNotOptimize(exporter.Close());
    }
}
BENCHMARK(BM_Export100000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
