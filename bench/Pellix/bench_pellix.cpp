// Replaying 100 MB files onto the unpaced virtual bus, 100 records or lines a batch, with a
// second channel acknowledging the frames and emptied after every batch.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PellixBench.h"
#include "InputFile.h"
#include "InputKind.h"
#include "Pellix.h"
#include "kit/codec.h"

namespace {

using namespace pellixbench;

// Each batch sends this many frames, and the receive buffer in ReplayFile is sized to match, so
// one drain after a batch takes at most 100 frames.
constexpr uint32_t kPerBatch = 100;

std::string WriteTextSave()
{
    const std::string path = Folder().file("frames.txt");
    std::ofstream out(path, std::ios::binary);
    const std::string received = kit::Utf8ToGbk("接收");
    const std::string dataFrame = kit::Utf8ToGbk("数据帧");
    const std::string standardFrame = kit::Utf8ToGbk("标准帧");
    out << kit::Utf8ToGbk("序号          传输方向  接收时间标识       帧ID        帧格式  帧类型  数据长度   数据\r\n");
    char id[16];
    char line[256];
    // The header line is not counted in written, so the loop stops at the first line that brings
    // the rows to kFileBytes or past it.
    for (uint64_t row = 0, written = 0; written < kFileBytes; ++row) {
        // Identifiers wrap at 11 bits: row 2049 gives "0x00000001".
        std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(row & 0x7FF));
        const int length = std::snprintf(line, sizeof line,
                                         "%llu\t\t%s   %10s          %10s  %s  %s  %s       %s\r\n",
                                         static_cast<unsigned long long>(row), received.c_str(),
                                         "09:05:07.042.0", id, dataFrame.c_str(), standardFrame.c_str(),
                                         "0x08", "01 02 03 04 05 06 07 08 ");
        out.write(line, length);
        written += static_cast<uint64_t>(length);
    }
    return path;
}

class SenderWindow : public CPellix::IOnSendResultListener {
public:
    // Keeps remaining in step with the engine's reports; the reported amount is clamped so
    // remaining stops at zero, e.g. 50 left and 100 reported gives 0.
    void OnSendResult(bool ok, uint64_t amount) override
    {
        lastOk = ok;
        lastAmount = amount;
        // A failed or empty result leaves remaining as it was, and ReplayFile's loop ends on it.
        if (ok && amount > 0) remaining -= std::min(amount, remaining);
    }

    uint64_t remaining = 0;
    bool lastOk = false;
    uint64_t lastAmount = 0;
};

// Sends the whole file; gives the number of frames the receiver got.
uint64_t ReplayFile(const std::string& path, FileKind kind)
{
    CInputFile file;
    file.Open(path);
    SendGroupList groups;
    CanFrame frameTemplate{};
    groups.Add(std::make_unique<SendGroup>(SendGroup{frameTemplate, kPerBatch, {}}));
    SenderWindow window;
    CPellix engine(&groups, &file);
    engine.SetFileKind(kind);
    engine.SetListener(&window);
    // If CountToSend gives no value, remaining starts at 0.
    window.remaining = CountToSend(file, kind, path).value_or(0);

    std::vector<CanFrame> received(kPerBatch);
    uint64_t frames = 0;
    // After each batch the receiving channel is drained once without waiting, and a negative
    // return counts as no frames; the loop goes on only while the listener's last report was a
    // success with a nonzero amount.
    do {
        engine.SendBatch(window.remaining, kDeviceType, 0, kSender);
        frames += static_cast<uint64_t>(
            std::max(0, VCI_Receive(kDeviceType, 0, kReceiver, received.data(), kPerBatch, 0)));
    } while (window.lastOk && window.lastAmount > 0);
    return frames;
}

void Replay(benchmark::State& state, FileKind kind, const std::string& path, const char* unit)
{
    // The channels are started once for all iterations, and the device is closed after the last
    // one.
    StartChannels();
    uint64_t frames = 0;
    for (auto _ : state) frames += ReplayFile(path, kind);
    VCI_CloseDevice(kDeviceType, 0);
    // kIsRate divides the frames summed over all iterations by the elapsed time.
    state.counters[unit] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_ReplayCanFile(benchmark::State& state)
{
    // Being static, the file is written once per process and reused by every run of this
    // benchmark.
    static const std::string path = WriteCanFile(Folder().file("frames.can"));
    Replay(state, OrbicaCanFile, path, "records/s");
}

void BM_ReplayTextSave(benchmark::State& state)
{
    static const std::string path = WriteTextSave();
    Replay(state, FrameTextFile, path, "lines/s");
}

BENCHMARK(BM_ReplayCanFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayTextSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
