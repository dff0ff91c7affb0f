// The receive path's storing of frames: a stored frame with the local time for each frame
// of a batch, the batch appended in one call; and the frame list's read of one element.
#include "CANGlobal.h"
#include "CycleBuffer.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int kBatch = 100;

void MakeTimedFrameAndAppend(benchmark::State& state)
{
    CCycleBuffer<_TM_OBJ> ring;
    ring.Reset(3000);
    CanFrame frame{};
    frame.dataLen = 8;
    frame.sendType = 0xFF;
    std::array<_TM_OBJ, kBatch> batch;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            frame.id = static_cast<uint32_t>(i);
            CCANGlobal::MakeTimedFrame(frame, batch[static_cast<std::size_t>(i)]);
        }
        ring.Append(batch.data(), kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(MakeTimedFrameAndAppend);

void GetOneElement(benchmark::State& state)
{
    CCycleBuffer<_TM_OBJ> ring;
    ring.Reset(3000);
    std::array<_TM_OBJ, kBatch> batch{};
    for (int i = 0; i < 40; ++i) ring.Append(batch.data(), kBatch);  // full and wrapped
    _TM_OBJ item{};
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.Get(item, index));
        benchmark::DoNotOptimize(item);
        index = index == 2999 ? 0 : index + 1;
    }
}
BENCHMARK(GetOneElement);

}  // namespace
