// protocol-dump FILE [--decode]
// Loads FILE with the reader the analyser would choose and prints its model in a fixed plain
// form; with --decode, then names and decodes the frames "ID#HEXDATA" read from standard input.
#include "CCPODManger.h"
#include "DBCODManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Frame {
    uint32_t id = 0;
    bool extended = false;
    std::vector<uint8_t> data;
};

std::unique_ptr<IODManager> ReaderFor(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find(".ccp", 1) != std::string::npos) return std::make_unique<CCCPODManger>();
    return std::make_unique<CDBCODManager>();
}

void PrintMessages(const char* kind, const MessageMap& messages)
{
    for (const auto& [key, message] : messages) {
        std::printf("message %s key=0x%08X name=%s dlc=%d tx=%s signals=%zu\n", kind, key, message.Name.c_str(),
                    message.DataLength, message.Transmitter.c_str(), message.Signals.size());
        for (const CSignalInfo& signal : message.Signals) {
            std::printf("  signal name=%s start=%d len=%d order=%s factor=%.17g offset=%.17g min=%.17g max=%.17g "
                        "unit=%s\n",
                        signal.Name.c_str(), signal.StartBit, signal.BitLength,
                        signal.ByteOrder == 1 ? "motorola" : "intel", signal.Factor, signal.Offset, signal.Minimum,
                        signal.Maximum, signal.Unit.c_str());
            for (const auto& [raw, text] : signal.ValueTable.Values) std::printf("    value %d=%s\n", raw, text.c_str());
        }
    }
}

std::optional<uint8_t> HexDigit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

// "ID#HEXDATA": eight identifier digits make an extended frame.
std::optional<Frame> ParseFrame(const std::string& line)
{
    const size_t hash = line.find('#');
    if (hash == std::string::npos || hash == 0 || hash > 8) return std::nullopt;
    const std::string data = line.substr(hash + 1);
    if (data.size() % 2 != 0 || data.size() > 16) return std::nullopt;
    Frame frame;
    frame.extended = hash == 8;
    for (size_t i = 0; i < hash; ++i) {
        const auto digit = HexDigit(line[i]);
        if (!digit) return std::nullopt;
        frame.id = frame.id << 4 | *digit;
    }
    for (size_t i = 0; i < data.size(); i += 2) {
        const auto high = HexDigit(data[i]);
        const auto low = HexDigit(data[i + 1]);
        if (!high || !low) return std::nullopt;
        frame.data.push_back(static_cast<uint8_t>(*high << 4 | *low));
    }
    return frame;
}

int Decode(IODManager& model)
{
    int status = 0;
    std::string line;
    std::vector<CSignalValue> values;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto frame = ParseFrame(line);
        if (!frame) {
            std::fprintf(stderr, "protocol-dump: not a frame (ID#HEXDATA): %s\n", line.c_str());
            status = 1;
            continue;
        }
        char name[kMessageNameSize];
        model.GetMessageName(frame->id, frame->extended, name);
        std::printf("frame %s name=%s\n", line.c_str(), name);
        if (!model.DecodeFrame(frame->id, frame->extended, static_cast<int>(frame->data.size()), frame->data.data(),
                               values)) {
            continue;
        }
        for (const CSignalValue& value : values) {
            std::printf("  %s=%s raw=%u desc=%s\n", value.Name.c_str(), value.ValueText.c_str(), value.Raw,
                        value.Description.c_str());
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool decode = argc == 3 && std::string(argv[2]) == "--decode";
    if (argc != 2 && !decode) {
        std::fprintf(stderr, "usage: protocol-dump FILE [--decode]\n");
        return 2;
    }
    const auto model = ReaderFor(argv[1]);
    if (!model->Load(argv[1])) {
        std::fprintf(stderr, "protocol-dump: cannot load %s\n", argv[1]);
        return 1;
    }
    PrintMessages("std", model->StandardMessages);
    PrintMessages("ext", model->ExtendedMessages);
    return decode ? Decode(*model) : 0;
}
