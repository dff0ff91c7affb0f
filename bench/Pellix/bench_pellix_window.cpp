// A 100 MB .can file replayed through the file-sender window onto the unpaced virtual bus, 100
// records a send without a pause.
#include "WindowReplay.h"

namespace {

using namespace pellixbench;

void BM_WindowReplayCanFile(benchmark::State& state)
{
    static const std::string path = WriteCanFile(Folder().file("window.can"));
    ReplayThroughTheWindow(state, path, "100", "0");
}

BENCHMARK(BM_WindowReplayCanFile)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
