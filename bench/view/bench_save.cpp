// Saving 1 000 000 frames as FrameCsvFile and as FrameTextFile.
#include "BenchSupport.h"
#include "FrameFiles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kFrames = 1000000;

void BM_SaveFrames(benchmark::State& state)
{
    // Filled once and kept across the runs of both arguments, so the million-frame fill stays out
    // of the timing.
    static CCycleBuffer<_TM_OBJ> ring;
    if (ring.GetCount() == 0) benchsupport::Fill(ring, kFrames);
    testsupport::TempDir dir;
    // Argument 1 writes frames.csv, argument 0 writes frames.txt.
    const bool csv = state.range(0) != 0;
    const std::string path = dir.file(csv ? "frames.csv" : "frames.txt");
    const korvane::FrameTexts gbk = korvane::ToGbk(benchsupport::ChineseTexts());
    const korvane::FrameCellFormatter formatter(gbk, korvane::DisplaySettings{0, 0, 2});
    for (auto _ : state) {
        // A failed write marks the run as errored instead of reporting its time.
        if (korvane::WriteFrameFile(path, ring, formatter) != kit::SaveResult::Saved)
            state.SkipWithError("the save failed");
    }
    state.SetLabel(csv ? "csv" : "text");
    state.SetItemsProcessed(state.iterations() * kFrames);
}
// Real time, so time spent waiting on file writes counts too.
BENCHMARK(BM_SaveFrames)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
