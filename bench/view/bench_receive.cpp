// The receive path: from a batch of 100 frames returned by VCI_Receive to both ring appends
// done (transmitted frames hidden, so each batch goes to both rings).
#include "BenchSupport.h"
#include "ChannelEngine.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ReceiveBatchToBothRings(benchmark::State& state)
{
    benchsupport::ProgramFolder folder;
    DeviceRecord device;  // a directly driven device
    ChannelDescriptor channel;
    channel.device = &device;
    std::array<std::atomic<int>, ChannelFrameLink::kToolCount> toolOpen{};
    CChannelEngine engine(folder.global, channel, ChannelFrameLink{toolOpen.data(), nullptr});
    engine.ResetBuffers(static_cast<int>(state.range(0)));
    folder.global.m_bShowSent = 0;

    CanFrame received[CChannelEngine::kBatchSize];
    for (int i = 0; i < CChannelEngine::kBatchSize; ++i) received[i] = benchsupport::StoredFrame(i).frame;
    CanFrame batch[CChannelEngine::kBatchSize];
    for (auto _ : state) {
        std::memcpy(batch, received, sizeof batch);  // as VCI_Receive fills the thread's array
        engine.StoreReceived(batch, CChannelEngine::kBatchSize);
    }
    state.SetItemsProcessed(state.iterations() * CChannelEngine::kBatchSize);
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * CChannelEngine::kBatchSize),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReceiveBatchToBothRings)->Arg(3000)->Arg(2500000);

}  // namespace
