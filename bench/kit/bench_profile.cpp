// Start-up's read of the device registry: COUNT and 1 000 device lines of a 5 MB cfg.ini, the
// file read once and the keys looked up in that reading, as the main program reads them. And a
// save of thousands of keys into the section that holds them, as the device plug-in stores its
// filter rows, two keys a row.
#include "TempDir.h"
#include "kit/profile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kDevices = 1000;
constexpr std::size_t kFileSize = 5 * 1024 * 1024;

// Comment lines up to the size, ahead of the registry, so that a reader finds its section
// behind them; then COUNT and the device lines.
std::string FiveMegabyteRegistry()
{
    std::string text;
    const std::string comment = "; " + std::string(76, '-') + "\r\n";
    std::string registry = "[DEVICEINFO]\r\nCOUNT=" + std::to_string(kDevices) + "\r\n";
    for (int i = 1; i <= kDevices; ++i)
        registry += std::to_string(i) + "=Device " + std::to_string(i) + "|4|2|device" + std::to_string(i) + ".so\r\n";
    while (text.size() + registry.size() < kFileSize) text += comment;
    return text + registry;
}

void BM_ReadThousandDeviceLinesFromFiveMegabyteFile(benchmark::State& state)
{
    const testsupport::TempDir folder;
    const std::string path = folder.write("cfg.ini", FiveMegabyteRegistry());
    std::string value;
    for (auto _ : state) {
        const kit::ProfileFile registry(path);
        registry.Read("DEVICEINFO", "COUNT", value);
        for (int i = 1; i <= kDevices; ++i) {
            if (!registry.Read("DEVICEINFO", std::to_string(i), value)) {
                state.SkipWithError("a device line is missing");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * (kDevices + 1));
}
BENCHMARK(BM_ReadThousandDeviceLinesFromFiveMegabyteFile)->Unit(benchmark::kMillisecond);

void BM_WriteKeysIntoTheirSection(benchmark::State& state)
{
    const testsupport::TempDir folder(testsupport::MemoryFolder());
    const std::string path = folder.file("filter.ini");
    std::vector<std::pair<std::string, std::string>> entries;
    for (int64_t i = 0; i < state.range(0); ++i)
        entries.emplace_back("Filter" + std::to_string(i), "00000000FFFFFFFF0100");
    kit::WriteProfileStrings(path, "Filter", entries);
    for (auto _ : state) {
        if (!kit::WriteProfileStrings(path, "Filter", entries)) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteKeysIntoTheirSection)->ArgName("keys")->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
