// The virtual bus: unpaced throughput from one channel to another in batches of 100, the
// frame rate of a paced 1 Mbit/s bus with 8-byte standard frames, and the time from a
// transmission to the return of a receiver waiting in Receive.
#include "TempDir.h"
#include "library.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using ferrolink::Library;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kType = 4;
constexpr uint32_t kBatch = 100;
constexpr uint32_t kTransmitQueue = 1000;

CanInitConfig Config1M()
{
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = 0x14;
    return config;
}

// Device 0 channel 0 sends, channel 1 receives, on a bus paced or not.
struct TwoChannels {
    explicit TwoChannels(bool paced)
        : library(dir.write("ferrolink.ini", paced ? "[Virtual]\nPacing=1\n" : "[Virtual]\nPacing=0\n"))
    {
        const CanInitConfig config = Config1M();
        library.OpenDevice(kType, 0, 0);
        for (uint32_t can : {0u, 1u}) {
            library.InitCAN(kType, 0, can, &config);
            library.StartCAN(kType, 0, can);
        }
        CanFrame frame{};
        frame.id = 0x123;
        frame.dataLen = 8;
        batch.assign(kTransmitQueue, frame);
    }

    // Sends up to kTransmitQueue 8-byte standard frames.
    int32_t Send(uint32_t count) { return library.Transmit(kType, 0, 0, batch.data(), count); }
    int32_t Receive(CanFrame* frames, int32_t waitMs) { return library.Receive(kType, 0, 1, frames, kBatch, waitMs); }

    testsupport::TempDir dir;
    Library library;
    std::vector<CanFrame> batch;
};

void BM_UnpacedThroughput(benchmark::State& state)
{
    TwoChannels bus(false);
    std::atomic<uint64_t> received{0};
    std::atomic<bool> sending{true};
    std::thread receiver([&] {
        std::vector<CanFrame> frames(kBatch);
        while (sending || bus.library.GetReceiveNum(kType, 0, 1) > 0) {
            const int32_t n = bus.Receive(frames.data(), 10);
            if (n > 0) received += n;
        }
    });
    uint64_t sent = 0;
    for (auto _ : state) {
        while (bus.library.GetReceiveNum(kType, 0, 1) > 90000) std::this_thread::yield();
        sent += bus.Send(kBatch);
    }
    sending = false;
    receiver.join();
    if (received != sent) state.SkipWithError("frames were lost");
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnpacedThroughput)->UseRealTime();

void BM_Paced1MbitFrameRate(benchmark::State& state)
{
    TwoChannels bus(true);
    uint64_t received = 0;
    double seconds = 0;  // of all iterations
    std::vector<CanFrame> frames(kBatch);
    for (auto _ : state) {
        bus.Send(kTransmitQueue);
        while (bus.Receive(frames.data(), 100) <= 0) {
        }  // the bus is running
        while (bus.Receive(frames.data(), 0) > 0) {
        }
        const Clock::time_point start = Clock::now();
        uint64_t count = 0;
        while (Clock::now() - start < std::chrono::seconds(1)) {
            bus.Send(kTransmitQueue);  // keep the transmit queue full
            const int32_t n = bus.Receive(frames.data(), 10);
            if (n > 0) count += n;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        received += count;
        state.SetIterationTime(elapsed);
    }
    state.counters["frames_per_s"] = static_cast<double>(received) / seconds;
}
BENCHMARK(BM_Paced1MbitFrameRate)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// A receiver keeps waiting in Receive; each iteration sends one frame after the receiver has
// had time to wait again.
void BM_WaitingReceiverLatency(benchmark::State& state)
{
    TwoChannels bus(false);
    std::atomic<Clock::rep> sentAt{0};
    std::atomic<uint32_t> arrived{0};
    std::atomic<bool> running{true};
    std::vector<double> latencies;  // microseconds; written by the receiver only
    std::thread receiver([&] {
        CanFrame frame{};
        while (running) {
            if (bus.Receive(&frame, 100) <= 0) continue;
            const Clock::duration latency(Clock::now().time_since_epoch().count() - sentAt.load());
            latencies.push_back(std::chrono::duration<double, std::micro>(latency).count());
            ++arrived;
        }
    });
    uint32_t sent = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        sentAt = Clock::now().time_since_epoch().count();
        bus.Send(1);
        ++sent;
        while (arrived != sent) std::this_thread::yield();
    }
    running = false;
    receiver.join();
    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double latency : latencies) sum += latency;
    state.counters["mean_us"] = sum / static_cast<double>(latencies.size());
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_us"] = latencies.back();
}
BENCHMARK(BM_WaitingReceiverLatency)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
