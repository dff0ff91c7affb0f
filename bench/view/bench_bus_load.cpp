// Four channels receiving one paced 1 Mbit/s virtual bus at full load: a fifth channel sends
// as fast as the bus takes frames, and every receiver must count every frame sent. The run
// lasts KORVANE_LOAD_SECONDS seconds (2 unless set; 60 for the full figure).
#include "BenchSupport.h"
#include "ChannelEngine.h"

#include <benchmark/benchmark.h>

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

// Sends frames on device 1 channel 0 until the time is up; returns how many the bus took.
uint64_t SendAtFullLoad(double seconds)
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
    uint64_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const int32_t taken = VCI_Transmit(kDevType, 1, 0, frames, 100);
        if (taken > 0) sent += static_cast<uint64_t>(taken);
        if (taken < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return sent;
}

void BM_FourChannelsAtFullLoad(benchmark::State& state)
{
    benchsupport::ProgramFolder folder;
    DeviceRecord device;
    device.name = "Virtual";
    device.devType = kDevType;
    device.channelCount = 4;
    device.pluginFile = "none.so";
    std::array<std::atomic<int>, ChannelFrameLink::kToolCount> toolOpen{};
    std::vector<std::unique_ptr<ChannelDescriptor>> channels;
    std::vector<std::unique_ptr<CChannelEngine>> engines;
    for (int i = 0; i < kReceivers; ++i) {
        channels.push_back(std::make_unique<ChannelDescriptor>());
        channels.back()->device = &device;
        channels.back()->channel = PluginChannel{kDevType, 0, i, nullptr};
        engines.push_back(std::make_unique<CChannelEngine>(folder.global, *channels.back(),
                                                           ChannelFrameLink{toolOpen.data(), nullptr}));
        engines.back()->ResetBuffers(folder.global.ShowBuffer);
        if (engines.back()->StartDevice() != 0) {
            state.SkipWithError("a channel did not start");
            return;
        }
        engines.back()->StartReceiving();
    }
    uint64_t sent = 0;
    for (auto _ : state) sent = SendAtFullLoad(LoadSeconds());
    // Let the bus drain the transmit queue and the receivers take the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    uint64_t missing = 0;
    for (int i = 0; i < kReceivers; ++i) {
        engines[i]->StopReceiving();
        engines[i]->StopDevice();
        const uint64_t received = channels[i]->rxCount.load();
        missing += received > sent ? received - sent : sent - received;
        state.counters["rx" + std::to_string(i)] = static_cast<double>(received);
    }
    VCI_ResetCAN(kDevType, 1, 0);
    VCI_CloseDevice(kDevType, 1);
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["rx_mismatch"] = static_cast<double>(missing);
    state.counters["frames_per_s"] = static_cast<double>(sent) / LoadSeconds();
}
BENCHMARK(BM_FourChannelsAtFullLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
