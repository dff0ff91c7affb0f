// Start-up's read of the device registry: COUNT and 1 000 device lines of a 5 MB cfg.ini, the
// file read once and the keys looked up in that reading, as the main program reads them.
#include "TempDir.h"
#include "kit/profile.h"

#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace
