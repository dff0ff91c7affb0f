// The whole send path: an endless send of one frame, 100 copies per cycle, no pause, onto an
// unpaced virtual bus with a second channel listening, and a counted send of 100 000 frames onto
// the paced 1 Mbit/s bus. Each frame is stored in the ring, counted and transmitted. Reports
// frames per second.
#include "SendThread.h"
#include "TempDir.h"
#include "TransmitSeam.h"
#include "frame_bits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kDevType = 4;

void StartChannel(ferrolink::Library& bus, uint32_t canIndex)
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = 0x14;
    bus.InitCAN(kDevType, 0, canIndex, &config);
    bus.StartCAN(kDevType, 0, canIndex);
}

constexpr CanFrame kFrame{0x123, 0, 1, 0, 0, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}};

// Channel 0 of the virtual device sends through the send engine, channel 1 acknowledges and
// receives.
struct SendPath {
    explicit SendPath(bool paced)
        : bus(dir.write("ferrolink.ini", paced ? "[Virtual]\nPacing=1\n" : "[Virtual]\nPacing=0\n"))
    {
        bus.OpenDevice(kDevType, 0, 0);
        StartChannel(bus, 0);
        StartChannel(bus, 1);
        transmit_seam::Reset();
        transmit_seam::SetRecording(false);
        transmit_seam::UseBus(&bus);
        channel.channel = PluginChannel{static_cast<int32_t>(kDevType), 0, 0, nullptr};
        ring.Reset(3000);
    }
    ~SendPath()
    {
        sender.Stop();
        transmit_seam::Reset();
    }
    SendPath(const SendPath&) = delete;
    SendPath& operator=(const SendPath&) = delete;

    // Sends kFrame count times (-1: without end), framesPerSend copies in each library call.
    void Start(int32_t count, int32_t framesPerSend)
    {
        auto* job = new SendJob;
        job->channel = &channel;
        job->buffer = &ring;
        job->request.frames.push_back(kFrame);
        job->request.count = count;
        job->request.framesPerSend = framesPerSend;
        sender.Start(job);
    }

    testsupport::TempDir dir;
    ferrolink::Library bus;
    CCANGlobal global{dir.path().string() + "/"};
    ChannelDescriptor channel;
    CCycleBuffer<_TM_OBJ> ring;
    CSendThread sender{global};
};

void BM_EndlessSendOntoVirtualBus(benchmark::State& state)
{
    SendPath path(false);
    uint64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = path.channel.txCount;
        const auto begin = std::chrono::steady_clock::now();
        path.Start(-1, static_cast<int32_t>(state.range(0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        path.sender.Stop();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        frames += path.channel.txCount - before;
    }
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_EndlessSendOntoVirtualBus)->Arg(100)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// A counted send of 100 000 8-byte frames, state.range(0) copies per cycle, onto the paced bus at
// 1 Mbit/s. The time runs from the start of the send to the last frame's arrival. Counters: the
// frames a second that arrived, the rate of the bus for back-to-back frames of this length, and
// the one as a share of the other.
void BM_CountedSendOntoPacedBus(benchmark::State& state)
{
    constexpr uint64_t kFrames = 100000;
    const auto framesPerSend = static_cast<int32_t>(state.range(0));
    const double busRate = 1000000.0 / ferrolink::FrameBits(kFrame);
    double seconds = 0;
    uint64_t received = 0;
    for (auto _ : state) {
        SendPath path(true);
        const auto begin = std::chrono::steady_clock::now();
        path.Start(static_cast<int32_t>(kFrames / static_cast<uint64_t>(framesPerSend)), framesPerSend);
        uint64_t arrived = 0;
        std::vector<CanFrame> frames(100);
        for (int idle = 0; arrived < kFrames && idle < 20;) {
            const int32_t n = path.bus.Receive(kDevType, 0, 1, frames.data(), 100, 100);
            idle = n > 0 ? 0 : idle + 1;
            arrived += static_cast<uint64_t>(std::max(n, 0));
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        path.sender.Stop();
        if (path.channel.txCount != kFrames || arrived != kFrames) state.SkipWithError("frames were refused or lost");
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        received += arrived;
    }
    const double rate = static_cast<double>(received) / seconds;
    state.counters["frames_per_s"] = rate;
    state.counters["bus_frames_per_s"] = busRate;
    state.counters["share_of_bus"] = rate / busRate;
}
BENCHMARK(BM_CountedSendOntoPacedBus)->Arg(1)->Arg(100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
