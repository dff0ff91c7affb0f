// One visible page of the frame list (60 rows of 8 cells) formatted from a ring of 2 500 000
// frames, each cell fetching its element as the owner-data list asks for it. Time is per page.
#include "BenchSupport.h"
#include "FrameCellFormatter.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRingFrames = 2500000;
constexpr int kPageRows = 60;

void BM_FormatVisiblePage(benchmark::State& state)
{
    static CCycleBuffer<_TM_OBJ> ring;
    if (ring.GetCount() == 0) benchsupport::Fill(ring, kRingFrames);
    const korvane::FrameTexts texts = benchsupport::ChineseTexts();
    const korvane::FrameCellFormatter formatter(texts, korvane::DisplaySettings{0, 0, static_cast<int>(state.range(0))});
    const int firstRow = kRingFrames - kPageRows;
    std::string cell;
    for (auto _ : state) {
        for (int row = firstRow; row < firstRow + kPageRows; ++row) {
            for (int column = 0; column < korvane::kColumnCount; ++column) {
                _TM_OBJ item;
                if (!ring.Get(item, row)) continue;
                cell.clear();
                formatter.AppendCell(cell, row, column, item);
                benchmark::DoNotOptimize(cell.data());
            }
        }
    }
}
// Radix 0 (binary, the longest identifier text) and 2 (hexadecimal).
BENCHMARK(BM_FormatVisiblePage)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
