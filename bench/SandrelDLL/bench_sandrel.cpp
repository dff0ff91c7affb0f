// The analyser's hot paths: loading a DBC or .ccp file, well-formed or not, naming and decoding
// frames, and reassembling a J1939 transfer from the ring.
#include "CCPODManger.h"
#include "DBCODManager.h"
#include "FrameBuffer.h"
#include "QuorvelLog.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A DBC of about 800 KB: 700 extended messages of 7 or 8 signals (5 000 in all), each with a
// value table and comments that the reader passes over.
std::string GenerateDbc()
{
    std::string dbc = "VERSION \"\"\n\nNS_ :\n\tCM_\n\tBA_\n\tVAL_\n\nBS_:\n\nBU_: ECU DASH\n\n";
    int signals = 0;
    for (int m = 0; m < 700; ++m) {
        const uint32_t id = 0x98000000u | (0xFF00u + static_cast<uint32_t>(m) % 256) << 8 | static_cast<uint32_t>(m / 256);
        const std::string name = "Message_" + std::to_string(m);
        dbc += "BO_ " + std::to_string(id) + " " + name + ": 8 ECU\n";
        const int count = m < 100 ? 8 : 7;
        for (int s = 0; s < count; ++s, ++signals) {
            const bool motorola = s % 2 == 1;
            dbc += " SG_ " + name + "_Signal_" + std::to_string(s) + " : " + std::to_string(motorola ? s * 8 + 7 : s * 8) +
                   "|8@" + (motorola ? "0" : "1") + "+ (0.5,-40) [-40|87.5] \"km/h\" DASH\n";
        }
        dbc += "\n";
        for (int s = 0; s < count; ++s) {
            dbc += "CM_ SG_ " + std::to_string(id) + " " + name + "_Signal_" + std::to_string(s) +
                   " \"Comment the reader passes over.\";\n";
        }
        dbc += "VAL_ " + std::to_string(id) + " " + name + "_Signal_0 0 \"Off\" 1 \"On\" 2 \"Error state\" 3 \"Not available\" ;\n";
    }
    return dbc;
}

void BM_LoadDbc(benchmark::State& state)
{
    testsupport::TempDir folder;
    const std::string text = GenerateDbc();
    const std::string path = folder.write("large.dbc", text);
    CQuorvelLog log("");
    for (auto _ : state) {
        CDBCODManager model(log);
        benchmark::DoNotOptimize(model.Load(path));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadDbc)->Unit(benchmark::kMillisecond);

void BM_RejectLongValueLine(benchmark::State& state)
{
    testsupport::TempDir folder;
    std::string line = "VAL_ 1 G";
    while (line.size() < 10000) line += " 1 \"x\"";
    const std::string path = folder.write("value.dbc", line + "\n");
    CQuorvelLog log("");
    CDBCODManager model(log);
    for (auto _ : state) benchmark::DoNotOptimize(model.Load(path));
}
BENCHMARK(BM_RejectLongValueLine)->Unit(benchmark::kMicrosecond);

constexpr size_t kMegabyte = 1 << 20;

// About 1 MiB of value lines of 40 KB for one signal, their texts closed or never closed.
std::string ValueLines(bool closed)
{
    std::string dbc = "BO_ 1 M: 8 E\n SG_ G : 0|8@1+ (1,0) [0|0] \"\" X\n";
    for (int value = 0; dbc.size() < kMegabyte;) {
        std::string line = "VAL_ 1 G";
        while (line.size() < 40000) line += " " + std::to_string(value++) + (closed ? " \"x\"" : " \"x");
        dbc += line + " ;\n";
    }
    return dbc;
}

// Loads the file of the given shape once per iteration; the ratios between the shapes of one
// reader tell whether malformed input costs more than well-formed input of its size.
template <typename Reader>
void LoadShape(benchmark::State& state, const std::string& text, Reader& reader)
{
    testsupport::TempDir folder;
    const std::string path = folder.write("shape", text);
    for (auto _ : state) benchmark::DoNotOptimize(reader.Load(path));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_LoadDbcValueLines(benchmark::State& state)
{
    CQuorvelLog log("");
    CDBCODManager model(log);
    LoadShape(state, ValueLines(state.range(0) == 0), model);
}
BENCHMARK(BM_LoadDbcValueLines)->ArgName("unclosed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

enum class CcpShape { NamedTypes, MissingTypes, OneSharedType };

// About 1 MiB of .ccp: as many value types as signals, each signal naming a type of its own,
// a type missing from the list, or one type of as many entries that all signals name.
std::string CcpSignals(CcpShape shape)
{
    const bool shared = shape == CcpShape::OneSharedType;
    std::string types;
    std::string signals;
    for (int i = 0; types.size() + signals.size() < kMegabyte; ++i) {
        const std::string number = std::to_string(i);
        types += shared ? "<E Key=\"" + number + "\" Desc=\"d\"/>"
                        : "<T Name=\"T" + number + "\"><E Key=\"0\" Desc=\"d\"/></T>";
        const std::string type = shared ? "Shared" : (shape == CcpShape::NamedTypes ? "T" : "X") + number;
        signals += "<S Name=\"S" + number +
                   "\" StartBit=\"0\" DataLen=\"8\" Factor=\"1\" Offset=\"0\" Maximun=\"255\" Minimum=\"0\" "
                   "Unit=\"\" StatuValue=\"" +
                   type + "\"/>";
    }
    if (shared) types = "<T Name=\"Shared\">" + types + "</T>";
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?><P><ValueTypeList>" + types +
           "</ValueTypeList><MessageList><M Name=\"A\" DataLen=\"8\"><FlagSugmentList><F FlagDataPos=\"\xD6\xA1ID\" "
           "Value=\"1\"/></FlagSugmentList><SingleList>" +
           signals + "</SingleList></M></MessageList></P>";
}

void BM_LoadCcpSignals(benchmark::State& state)
{
    CCCPODManger model;
    LoadShape(state, CcpSignals(static_cast<CcpShape>(state.range(0))), model);
}
BENCHMARK(BM_LoadCcpSignals)->ArgName("shape")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

class Decoding : public benchmark::Fixture {
public:
    Decoding() : log(""), model(log)
    {
        std::string dbc = "BO_ 2566844695 Known: 8 ECU\n";
        for (int s = 0; s < 8; ++s) {
            dbc += " SG_ S" + std::to_string(s) + " : " + std::to_string(s % 2 ? s * 8 + 7 : s * 8) + "|8@" +
                   (s % 2 ? "0" : "1") + (s == 2 ? "-" : "+") + " (0.5,-40) [0|0] \"km/h\" DASH\n";
        }
        dbc += "VAL_ 2566844695 S0 0 \"Off\" 1 \"On\" ;\n";
        for (int m = 0; m < 700; ++m) dbc += "BO_ " + std::to_string(0x98000000u + (m << 16)) + " Other" + std::to_string(m) + ": 8 ECU\n";
        model.Load(folder.write("decode.dbc", dbc));
    }
    testsupport::TempDir folder;
    CQuorvelLog log;
    CDBCODManager model;
};

BENCHMARK_F(Decoding, GetMessageName)(benchmark::State& state)
{
    char name[kMessageNameSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.GetMessageName(0x18FEF117, true, name));
        benchmark::ClobberMemory();
    }
}

BENCHMARK_F(Decoding, DecodeFrameOf8Signals)(benchmark::State& state)
{
    const uint8_t data[8] = {1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::vector<CSignalValue> values;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.DecodeFrame(0x18FEF117, true, 8, data, values));
        benchmark::ClobberMemory();
    }
}

// An RTS for 1 785 bytes, its 255 packets and the acknowledge, in the all-frames ring.
class Transfer : public benchmark::Fixture {
public:
    Transfer() : ring(5000)
    {
        ring.Push(CFrameData(Frame(0x1CECFF00, {16, 1785 & 0xFF, 1785 >> 8, 255, 0xFF, 0xE3, 0xFE, 0})));
        for (int sequence = 1; sequence <= 255; ++sequence) {
            const auto s = static_cast<uint8_t>(sequence);
            ring.Push(CFrameData(Frame(0x1CEBFF00, {s, s, s, s, s, s, s, s})));
        }
        ring.Push(CFrameData(Frame(0x1CECFF00, {19, 1785 & 0xFF, 1785 >> 8, 255, 0xFF, 0xE3, 0xFE, 0})));
    }
    static CanFrame Frame(uint32_t id, std::initializer_list<uint8_t> data)
    {
        CanFrame frame{};
        frame.id = id;
        frame.isExtended = 1;
        frame.dataLen = 8;
        std::copy(data.begin(), data.end(), frame.data);
        return frame;
    }
    TFrameBuffer<CFrameData> ring;
};

BENCHMARK_DEFINE_F(Transfer, Reassemble255Packets)(benchmark::State& state)
{
    CFrameData out;
    uint32_t id = 0;
    for (auto _ : state) {
        ring.ClearHandled(100);  // the packet and its transfer's first packet: a fresh reassembly
        benchmark::DoNotOptimize(ring.GetFrame(100, out, id));
    }
    if (out.assembledLen != 1785) state.SkipWithError("transfer not reassembled");
}
BENCHMARK_REGISTER_F(Transfer, Reassemble255Packets)->Unit(benchmark::kMicrosecond);

BENCHMARK_F(Transfer, DecodeAgain)(benchmark::State& state)
{
    CFrameData out;
    uint32_t id = 0;
    ring.GetFrame(100, out, id);
    for (auto _ : state) benchmark::DoNotOptimize(ring.GetFrame(100, out, id));
    if (out.assembledLen != 1785) state.SkipWithError("transfer not reassembled");
}

}  // namespace
