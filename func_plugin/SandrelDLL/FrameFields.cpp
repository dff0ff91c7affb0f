/*
 * Appends a frame's fields as text to the caller's string, writing numbers with std::to_chars
 * instead of printf. The address functions read the J1939 parts of a 29-bit identifier: the low
 * byte is the source, and the PS byte is the destination only when PF marks a PDU1 frame.
 */
#include "FrameFields.h"

#include <algorithm>
#include <charconv>

namespace frame_fields {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint32_t kFirstGlobalPf = 240;  // PDU2: the PS byte is no destination

}  // namespace

void AppendDecimal(std::string& out, int64_t value)
{
    // 24 bytes hold the longest int64_t, 19 digits and a sign, so to_chars always finds room.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendHex(std::string& out, uint32_t value, int digits)
{
    char text[8];
    int count = 0;
    do {
        // Digits fill the buffer from its end, right to left; the do-while writes one digit even
        // for 0.
        text[7 - count++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // Padding stops at 8 digits, the most a uint32_t needs, so a digits above 8 acts like 8.
    for (; count < digits && count < 8; ++count) text[7 - count] = '0';
    out.append(text + 8 - count, static_cast<size_t>(count));
}

void AppendSeconds(std::string& out, uint32_t timestamp)
{
    // Example: 12345 tenths of a millisecond is 1.2345 s.
    const double seconds = timestamp * 0.1 / 1000;
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 4).ptr);
}

void AppendSourceAddress(std::string& out, const CanFrame& frame)
{
    if (frame.isExtended)
        AppendHex(out, frame.id & 0xFF, 2);
    else
        out += kNoValue;
}

void AppendDestinationAddress(std::string& out, const CanFrame& frame)
{
    const uint32_t pf = (frame.id >> 16) & 0xFF;
    if (frame.isExtended && pf < kFirstGlobalPf)
        AppendHex(out, (frame.id >> 8) & 0xFF, 2);
    else
        out += kNoValue;
}

int DataByteCount(const CanFrame& frame) { return std::min<int>(frame.dataLen, sizeof frame.data); }

void AppendDataBytes(std::string& out, const CanFrame& frame)
{
    const int count = DataByteCount(frame);
    char text[3 * sizeof frame.data];
    for (int i = 0; i < count; ++i) {
        text[3 * i] = kHexDigits[frame.data[i] >> 4];
        text[3 * i + 1] = kHexDigits[frame.data[i] & 0xF];
        text[3 * i + 2] = ' ';
    }
    out.append(text, static_cast<size_t>(3 * count));
}

}  // namespace frame_fields
