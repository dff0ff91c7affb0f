// A .can file replayed through the file-sender window with its default settings (10 records a
// send, a pause of 1 ms) onto the virtual bus as the program folder ships it, paced at
// 1 Mbit/s; beside the frames a second, the most the bus carries of the file's frames.
#include "WindowReplay.h"
#include "frame_bits.h"

namespace {

using namespace pellixbench;

// About four seconds of the bus.
constexpr uint64_t kPacedFileBytes = kOrbicaHeaderSize + 30000 * kOrbicaRecordSize;
constexpr double kBitRate = 1000000;

// Frames a second a bus of kBitRate carries of the file's frames, back to back.
double BusLimit(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    in.ignore(kOrbicaHeaderSize);
    CanFrame frame{};
    uint64_t frames = 0;
    uint64_t bits = 0;
    while (in.read(reinterpret_cast<char*>(&frame), sizeof frame)) {
        bits += ferrolink::FrameBits(frame);
        ++frames;
    }
    return kBitRate * static_cast<double>(frames) / static_cast<double>(bits);
}

void BM_WindowReplayCanFilePaced(benchmark::State& state)
{
    static const std::string path = WriteCanFile(Folder().file("paced.can"), kPacedFileBytes);
    ReplayThroughTheWindow(state, path, "10", "1");
    state.counters["bus_limit_frames/s"] = BusLimit(path);
}

BENCHMARK(BM_WindowReplayCanFilePaced)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
