// Replaying a .can file through the file-sender window while a receive thread empties the
// second channel, as a channel window would. A send's time runs from the click on Send to the
// arrival of its last frame on the second channel: the window is done when it has handed the last
// frame to the device, whose transmit queue may hold a thousand frames more than the bus has
// carried. The benchmark counters it reports: frames a second, the share of them received, and
// the resident memory before the first send and its growth at the peak of all sends.
#pragma once

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "MessageProbe.h"
#include "ModalAnswers.h"
#include "PellixApp.h"
#include "PellixBench.h"
#include "QtApp.h"

namespace pellixbench {

inline long ResidentKb()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

using Clock = std::chrono::steady_clock;

// Empties the receiving channel on a thread of its own, counts the frames and notes when the
// latest arrived.
class Receiver {
public:
    Receiver() : m_thread([this] { Run(); }) {}
    ~Receiver()
    {
        m_stop = true;
        m_thread.join();
    }

    uint64_t Frames() const { return m_frames; }
    Clock::time_point LastArrival() const { return Clock::time_point(Clock::duration(m_lastArrival)); }

private:
    void Run()
    {
        std::vector<CanFrame> frames(10000);
        while (!m_stop) {
            const int32_t n = VCI_Receive(kDeviceType, 0, kReceiver, frames.data(), static_cast<uint32_t>(frames.size()), 10);
            if (n <= 0) continue;
            m_lastArrival = Clock::now().time_since_epoch().count();
            m_frames += static_cast<uint64_t>(n);
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_frames{0};
    std::atomic<Clock::rep> m_lastArrival{0};
    std::thread m_thread;
};

// Sends the .can file at path once per iteration with the frames per send and the pause typed
// into the window; the benchmark times itself by hand.
inline void ReplayThroughTheWindow(benchmark::State& state, const std::string& path, const char* framesPerSend,
                                   const char* pause)
{
    const uint64_t records = (std::filesystem::file_size(path) - kOrbicaHeaderSize) / kOrbicaRecordSize;
    testsupport::App();
    StartChannels();
    {
        testsupport::MessageProbe host;
        testsupport::ModalAnswers boxes;
        CPellixApp app;
        app.OpenWindow(host.GetSafeHwnd(), {kDeviceType, 0, kSender});
        CDlgFileSend* window = app.FindWindow(host.GetSafeHwnd());
        window->SetDlgItemText(IDC_FILE_PATH, path);
        window->SetDlgItemText(IDC_FRAMES_PER_SEND, framesPerSend);
        window->SetDlgItemText(IDC_PAUSE, pause);

        Receiver receiver;
        const long before = ResidentKb();
        long peak = before;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, ResidentKb()); });
        sampler.start(50);
        uint64_t sends = 0;
        double seconds = 0;
        for (auto _ : state) {
            const uint64_t allArrived = receiver.Frames() + records;
            const Clock::time_point begin = Clock::now();
            window->GetDlgItemAs<QPushButton>(IDC_SEND)->click();
            testsupport::PumpUntil([&] { return !window->IsSending(); }, std::chrono::hours(1));
            const Clock::time_point handedOver = Clock::now();
            testsupport::PumpUntil([&] { return receiver.Frames() >= allArrived; }, std::chrono::seconds(1));
            const std::chrono::duration<double> elapsed = std::max(handedOver, receiver.LastArrival()) - begin;
            state.SetIterationTime(elapsed.count());
            seconds += elapsed.count();
            ++sends;
        }
        peak = std::max(peak, ResidentKb());
        if (boxes.TakeTexts() != std::vector<std::string>(sends, "发送完成"))
            state.SkipWithError("a send did not complete");
        // The bus took every frame; a loaded machine may keep the receive thread away longer
        // than the receive queue lasts, which only the share received shows.
        state.counters["frames/s"] = static_cast<double>(sends * records) / seconds;
        state.counters["received"] = static_cast<double>(receiver.Frames()) / static_cast<double>(sends * records);
        state.counters["rss_before_kB"] = static_cast<double>(before);
        state.counters["rss_growth_kB"] = static_cast<double>(peak - before);
    }
    VCI_CloseDevice(kDeviceType, 0);
}

}  // namespace pellixbench
