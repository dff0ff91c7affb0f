// The whole send path of an endless send: one frame, 100 copies per cycle, no pause, onto an
// unpaced virtual bus with a second channel listening. Each frame is stored in the ring,
// counted and transmitted. Reports frames per second.
#include "SendThread.h"
#include "TempDir.h"
#include "TransmitSeam.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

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

void BM_EndlessSendOntoVirtualBus(benchmark::State& state)
{
    testsupport::TempDir dir;
    ferrolink::Library bus(dir.write("ferrolink.ini", "[Virtual]\nPacing=0\n"));
    bus.OpenDevice(kDevType, 0, 0);
    StartChannel(bus, 0);
    StartChannel(bus, 1);
    transmit_seam::Reset();
    transmit_seam::SetRecording(false);
    transmit_seam::UseBus(&bus);

    CCANGlobal global(dir.path().string() + "/");
    ChannelDescriptor channel;
    channel.channel = PluginChannel{static_cast<int32_t>(kDevType), 0, 0, nullptr};
    CCycleBuffer<_TM_OBJ> ring;
    ring.Reset(3000);
    CSendThread sender(global);

    uint64_t frames = 0;
    for (auto _ : state) {
        auto* job = new SendJob;
        job->channel = &channel;
        job->buffer = &ring;
        job->request.frames.push_back(CanFrame{0x123, 0, 1, 0, 0, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}});
        job->request.count = -1;
        job->request.framesPerSend = static_cast<int32_t>(state.range(0));
        const uint64_t before = channel.txCount;
        const auto begin = std::chrono::steady_clock::now();
        sender.Start(job);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sender.Stop();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        frames += channel.txCount - before;
    }
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    transmit_seam::Reset();
}
BENCHMARK(BM_EndlessSendOntoVirtualBus)->Arg(100)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
