// The virtual bus: unpaced throughput from one channel to another in batches of 100, the
// frame rate of a paced 1 Mbit/s bus with 8-byte standard frames of several data patterns,
// four senders offering twice that rate, and the time from a transmission to the return of a
// receiver waiting in Receive.
#include "TempDir.h"
#include "library.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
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

// Data of the 8-byte frames of the paced benchmarks: the stuff bits they need set the rate.
enum DataPattern : int64_t { kZeros, kAlternating, kCounting, kRandom };

std::vector<CanFrame> PatternFrames(DataPattern pattern, uint32_t id, uint32_t count)
{
    std::mt19937 random(1);
    std::vector<CanFrame> frames(count);
    for (uint32_t i = 0; i < count; ++i) {
        frames[i].id = id;
        frames[i].dataLen = 8;
        for (uint8_t b = 0; b < 8; ++b) {
            frames[i].data[b] = pattern == kZeros         ? 0
                                : pattern == kAlternating ? 0x55
                                : pattern == kCounting    ? static_cast<uint8_t>(b + 1)
                                                          : static_cast<uint8_t>(random());
        }
    }
    return frames;
}

const char* PatternName(int64_t pattern)
{
    static const char* const names[] = {"zeros", "0x55", "01..08", "random"};
    return names[pattern];
}

// A sender keeps the transmit queue full (VCI_Transmit waits for room); the receiver counts
// what arrives in one second of wall time.
void BM_Paced1MbitFrameRate(benchmark::State& state)
{
    const auto pattern = static_cast<DataPattern>(state.range(0));
    state.SetLabel(PatternName(pattern));
    TwoChannels bus(true);
    const std::vector<CanFrame> frames = PatternFrames(pattern, 0x123, kTransmitQueue);
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        while (sending) bus.library.Transmit(kType, 0, 0, frames.data(), kTransmitQueue);
    });
    uint64_t received = 0;
    double seconds = 0;  // of all iterations
    std::vector<CanFrame> batch(kBatch);
    while (bus.Receive(batch.data(), 100) <= 0) {
    }  // the bus is running
    for (auto _ : state) {
        while (bus.Receive(batch.data(), 0) > 0) {
        }
        const Clock::time_point start = Clock::now();
        uint64_t count = 0;
        while (Clock::now() - start < std::chrono::seconds(1)) {
            const int32_t n = bus.Receive(batch.data(), 10);
            if (n > 0) count += n;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        received += count;
        state.SetIterationTime(elapsed);
    }
    sending = false;
    bus.library.ResetCAN(kType, 0, 0);  // ends the waiting transmission
    sender.join();
    state.counters["frames_per_s"] = static_cast<double>(received) / seconds;
}
BENCHMARK(BM_Paced1MbitFrameRate)
    ->DenseRange(kZeros, kRandom)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Four senders offer twice what the 1 Mbit/s bus carries, in batches of 10 frames of random
// data. Counters: the rate at which the receiver got them (wall time), how many frames
// VCI_Transmit refused, and how many arrived missing or out of order for their sender.
void BM_PacedFourSendersAtTwiceTheBusRate(benchmark::State& state)
{
    constexpr uint32_t kSenders = 4;
    constexpr uint32_t kFramesEach = 4000;
    constexpr uint32_t kSenderBatch = 10;
    constexpr double kOfferedPerSecond = 2 * 9009.0;  // twice the fastest 8-byte frames
    const auto batchPeriod = std::chrono::duration<double>(kSenderBatch * kSenders / kOfferedPerSecond);
    uint64_t refused = 0;
    uint64_t misordered = 0;
    uint64_t received = 0;
    double seconds = 0;
    for (auto _ : state) {
        testsupport::TempDir dir;
        Library library(dir.write("ferrolink.ini", "[Virtual]\nPacing=1\n"));
        const CanInitConfig config = Config1M();
        library.OpenDevice(kType, 0, 0);
        library.OpenDevice(kType, 1, 0);
        for (uint32_t can = 0; can < kSenders; ++can) {
            library.InitCAN(kType, 0, can, &config);
            library.StartCAN(kType, 0, can);
        }
        library.InitCAN(kType, 1, 0, &config);
        library.StartCAN(kType, 1, 0);

        const Clock::time_point start = Clock::now();
        std::vector<std::thread> senders;
        std::atomic<uint64_t> taken{0};
        for (uint32_t can = 0; can < kSenders; ++can) {
            senders.emplace_back([&, can] {
                std::vector<CanFrame> frames = PatternFrames(kRandom, can, kFramesEach);
                for (uint32_t n = 0; n < kFramesEach; ++n) {
                    frames[n].data[0] = static_cast<uint8_t>(n >> 8);
                    frames[n].data[1] = static_cast<uint8_t>(n);
                }
                for (uint32_t sent = 0; sent < kFramesEach; sent += kSenderBatch) {
                    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                              batchPeriod * (sent / kSenderBatch)));
                    taken += library.Transmit(kType, 0, can, frames.data() + sent, kSenderBatch);
                }
            });
        }
        std::vector<uint32_t> next(kSenders, 0);
        std::vector<CanFrame> batch(kBatch);
        uint64_t count = 0;
        for (int idle = 0; count < kSenders * kFramesEach && idle < 20;) {
            const int32_t n = library.Receive(kType, 1, 0, batch.data(), kBatch, 100);
            idle = n > 0 ? 0 : idle + 1;
            for (int32_t i = 0; i < n; ++i) {
                const CanFrame& frame = batch[i];
                const uint32_t number = uint32_t{frame.data[0]} << 8 | frame.data[1];
                if (frame.id >= kSenders || number != next[frame.id]++) ++misordered;
            }
            count += n > 0 ? n : 0;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        for (auto& sender : senders) sender.join();
        refused += kSenders * kFramesEach - taken;
        misordered += kSenders * kFramesEach - count;
        received += count;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["frames_per_s"] = static_cast<double>(received) / seconds;
    state.counters["refused"] = static_cast<double>(refused);
    state.counters["lost_or_misordered"] = static_cast<double>(misordered);
}
BENCHMARK(BM_PacedFourSendersAtTwiceTheBusRate)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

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
