/*
 * Builds protocol-dump's text forms. DumpModel walks a model's standard and then extended message
 * maps, writing one line per message, signal and value-table entry. DecodeLine parses an
 * "ID#HEXDATA" line into a Frame, asks the model for the frame's name and decoded signals, and
 * appends those lines. Every line goes through Append, a printf-style append to a std::string.
 */
#include "ProtocolDump.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

namespace protocol_dump {
namespace {

struct Frame {
    uint32_t id = 0;
    bool extended = false;
    std::vector<uint8_t> data;
};

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A call with a null buffer and size 0 only measures. The copy is needed because args is
    // consumed again by the second vsnprintf.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty result or a negative error length appends nothing.
    if (length > 0) {
        const size_t start = out.size();
        // One extra byte takes the terminator vsnprintf writes, then pop_back drops it; "ab" grows
        // out by 3 and ends 2 longer.
        out.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(out.data() + start, static_cast<size_t>(length) + 1, format, args);
        out.pop_back();
    }
    va_end(args);
}

void DumpMessages(const char* kind, const MessageMap& messages, std::string& out)
{
    for (const auto& [key, message] : messages) {
        Append(out, "message %s key=0x%08X name=%s dlc=%d tx=%s signals=%zu\n", kind, key, message.Name.c_str(),
               message.DataLength, message.Transmitter.c_str(), message.Signals.size());
        for (const CSignalInfo& signal : message.Signals) {
            Append(out,
                   "  signal name=%s start=%d len=%d order=%s factor=%.17g offset=%.17g min=%.17g max=%.17g unit=%s\n",
                   signal.Name.c_str(), signal.StartBit, signal.BitLength, signal.ByteOrder == 1 ? "motorola" : "intel",
                   signal.Factor, signal.Offset, signal.Minimum, signal.Maximum, signal.Unit.c_str());
            // One line per value-table entry, after its signal.
            for (const auto& [raw, text] : signal.ValueTable.Values) Append(out, "    value %d=%s\n", raw, text.c_str());
        }
    }
}

std::optional<uint8_t> HexDigit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    // Lowering the case makes "A" to "F" valid as well as "a" to "f".
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

// "ID#HEXDATA": eight identifier digits make an extended frame.
std::optional<Frame> ParseFrame(const std::string& line)
{
    const size_t hash = line.find('#');
    // The identifier has 1 to 8 digits; exactly 8 marks an extended frame, so "123#" is standard
    // and "00000123#" extended.
    if (hash == std::string::npos || hash == 0 || hash > 8) return std::nullopt;
    const std::string data = line.substr(hash + 1);
    // The data holds whole bytes, at most 8, so 0 to 16 digits of even count.
    if (data.size() % 2 != 0 || data.size() > 16) return std::nullopt;
    Frame frame;
    frame.extended = hash == 8;
    for (size_t i = 0; i < hash; ++i) {
        const auto digit = HexDigit(line[i]);
        if (!digit) return std::nullopt;
        // Each digit shifts in below the last: "123" gives 0x123.
        frame.id = frame.id << 4 | *digit;
    }
    for (size_t i = 0; i < data.size(); i += 2) {
        const auto high = HexDigit(data[i]);
        const auto low = HexDigit(data[i + 1]);
        if (!high || !low) return std::nullopt;
        // Two digits make a byte, high first: "0102" gives 0x01 and 0x02.
        frame.data.push_back(static_cast<uint8_t>(*high << 4 | *low));
    }
    return frame;
}

}  // namespace

std::string DumpModel(const IODManager& model)
{
    std::string out;
    DumpMessages("std", model.StandardMessages, out);
    DumpMessages("ext", model.ExtendedMessages, out);
    return out;
}

bool DecodeLine(IODManager& model, const std::string& line, std::string& out)
{
    const auto frame = ParseFrame(line);
    if (!frame) return false;
    // GetMessageName writes the name into this buffer of kMessageNameSize chars.
    char name[kMessageNameSize];
    model.GetMessageName(frame->id, frame->extended, name);
    Append(out, "frame %s name=%s\n", line.c_str(), name);
    std::vector<CSignalValue> values;
    if (!model.DecodeFrame(frame->id, frame->extended, static_cast<int>(frame->data.size()), frame->data.data(),
                           values)) {
        // A frame the model cannot decode is still a frame: its name line stays and true is
        // returned.
        return true;
    }
    for (const CSignalValue& value : values) {
        // One line per decoded signal, with its value text, raw value and description.
        Append(out, "  %s=%s raw=%u desc=%s\n", value.Name.c_str(), value.ValueText.c_str(), value.Raw,
               value.Description.c_str());
    }
    return true;
}

}  // namespace protocol_dump
