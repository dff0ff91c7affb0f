// CI_AddFrame's work with a recorder and a traffic window open on the channel: four threads
// (a receive thread and send threads) hand batches of 100 frames to the host's table, which
// feeds the recorder's queue and the traffic figures; the recorder writes to a file in the
// temporary folder meanwhile. Reports the frames taken per second, the time of one call and
// the frames the recorder dropped. The paced run offers 2 000 000 frames a second and must
// drop none.
#include "ChannelTools.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using morkett::ChannelTools;
using morkett::Clock;
using morkett::Recorder;
using morkett::TrafficStats;

void* const kFrame = reinterpret_cast<void*>(0x10);
constexpr int kThreads = 4;
constexpr int kBatch = 100;

std::vector<CanFrame> Batch(int thread)
{
    std::vector<CanFrame> frames(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        frames[i].id = static_cast<uint32_t>(thread * 0x100 + i);  // 400 identifiers
        frames[i].dataLen = 8;
    }
    return frames;
}

struct Run {
    double seconds = 0;         // from the start of the threads to the end of the last
    double secondsInCalls = 0;  // summed over the threads
};

// Each of the threads makes `calls` calls, `pause` apart when not zero.
Run RunThreads(ChannelTools& tools, int calls, std::chrono::microseconds pause)
{
    std::atomic<bool> go{false};
    std::atomic<int64_t> nanosecondsInCalls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::vector<CanFrame> frames = Batch(t);
            while (!go) std::this_thread::yield();
            Clock::duration inCalls{};
            auto next = Clock::now();
            for (int c = 0; c < calls; ++c) {
                const auto before = Clock::now();
                tools.AddFrame(kFrame, frames.data(), kBatch, t == 0 ? 0 : 1);
                inCalls += Clock::now() - before;
                if (pause.count() > 0) std::this_thread::sleep_until(next += pause);
            }
            nanosecondsInCalls += std::chrono::duration_cast<std::chrono::nanoseconds>(inCalls).count();
        });
    }
    const auto start = Clock::now();
    go = true;
    for (auto& thread : threads) thread.join();
    return {std::chrono::duration<double>(Clock::now() - start).count(), double(nanosecondsInCalls) * 1e-9};
}

void AddFrames(benchmark::State& state, int calls, std::chrono::microseconds pause)
{
    const testsupport::TempDir folder;
    ChannelTools tools;
    std::string error;
    std::shared_ptr<Recorder> recorder = Recorder::Start(folder.file("bench.can"), error);
    if (!recorder) {
        state.SkipWithError(error.c_str());
        return;
    }
    tools.SetRecorder(kFrame, recorder);
    tools.SetTraffic(kFrame, std::make_shared<TrafficStats>(1000000, Clock::now()));
    Run total;
    for (auto _ : state) {
        const Run run = RunThreads(tools, calls, pause);
        state.SetIterationTime(run.seconds);
        total.seconds += run.seconds;
        total.secondsInCalls += run.secondsInCalls;
    }
    recorder->Stop();
    const double frames = double(state.iterations()) * kThreads * calls * kBatch;
    state.counters["frames/s"] = frames / total.seconds;
    state.counters["us/call"] = total.secondsInCalls / (frames / kBatch) * 1e6;
    state.counters["dropped"] = double(recorder->GetProgress().dropped);
    state.counters["written"] = double(recorder->GetProgress().written);
}

// As fast as the four threads go.
void BM_AddFrameFourThreads(benchmark::State& state)
{
    AddFrames(state, 5000, std::chrono::microseconds(0));
}

// 2 000 000 frames a second: each thread one batch every 200 microseconds, for one second.
void BM_AddFrameFourThreadsAt2M(benchmark::State& state)
{
    AddFrames(state, 5000, std::chrono::microseconds(200));
}

BENCHMARK(BM_AddFrameFourThreads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFrameFourThreadsAt2M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
