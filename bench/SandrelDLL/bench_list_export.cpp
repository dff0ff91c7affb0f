// The analyser's frame list and exports over a full ring: formatting the cells of one visible
// page, and exporting the whole ring as CSV and as text.
#include "FrameBuffer.h"
#include "FrameSaveAs.h"
#include "ListCells.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kRingRows = 5000;
constexpr int kPageRows = 40;

// A full ring of the analyser's size: extended and standard frames of every length, received
// and transmitted, with names of ASCII and Chinese.
class FullRing : public benchmark::Fixture {
public:
    FullRing() : ring(kRingRows)
    {
        for (uint32_t i = 0; i < kRingRows; ++i) {
            CanFrame frame{};
            frame.id = i % 3 == 0 ? 0x100 + i % 0x700 : 0x18FE0000 + (i << 8) % 0x10000 + i % 256;
            frame.isExtended = i % 3 != 0;
            frame.dataLen = static_cast<uint8_t>(i % 9);
            frame.hasTimestamp = 1;
            frame.timestamp = 1000 * i;
            for (int b = 0; b < 8; ++b) frame.data[b] = static_cast<uint8_t>(i + b);
            CFrameData record(frame);
            record.direction = i % 5 == 0;
            std::snprintf(record.name, sizeof record.name, i % 2 ? "EngineSpeed_%u" : "发动机转速%u", i);
            ring.Push(record);
        }
    }

    TFrameBuffer<CFrameData> ring;
    const FrameListTexts texts{"标准帧", "扩展帧", "数据帧", "远程帧", "发送", "接收"};
};

// As the list draws a page: each cell asks for its row and formats one field.
BENCHMARK_DEFINE_F(FullRing, FormatVisiblePage)(benchmark::State& state)
{
    const int top = static_cast<int>(kRingRows) - kPageRows;
    CFrameData record;
    std::string text;
    for (auto _ : state) {
        for (int row = top; row < top + kPageRows; ++row) {
            for (int column = 0; column < kJ1939ColumnCount; ++column) {
                ring.GetAt(static_cast<uint32_t>(row), record);
                text.clear();
                AppendFrameField(text, FrameFieldOfColumn(column, true), row, record, texts);
                benchmark::DoNotOptimize(text.data());
            }
        }
    }
}
BENCHMARK_REGISTER_F(FullRing, FormatVisiblePage)->Unit(benchmark::kMicrosecond);

template <class Exporter>
void ExportRing(benchmark::State& state, const TFrameBuffer<CFrameData>& ring)
{
    testsupport::TempDir folder;
    CFrameData record;
    for (auto _ : state) {
        Exporter exporter(folder.file("frames"));
        if (exporter.OpenNext() != CPartFileExport::kOpened) state.SkipWithError("part did not open");
        for (uint32_t row = 0; row < ring.count(); ++row) {
            ring.GetAt(row, record);
            exporter.WriteRow(record);
        }
        if (!exporter.Close()) state.SkipWithError("export failed");
    }
}

BENCHMARK_DEFINE_F(FullRing, ExportCsv)(benchmark::State& state) { ExportRing<CFrameSaveAsCsv>(state, ring); }
BENCHMARK_REGISTER_F(FullRing, ExportCsv)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(FullRing, ExportTxt)(benchmark::State& state) { ExportRing<CFrameSaveAsTxt>(state, ring); }
BENCHMARK_REGISTER_F(FullRing, ExportTxt)->Unit(benchmark::kMillisecond);

}  // namespace
