/*
 * Builds the board information text: the heading, then label and value lines whose labels come
 * from the consecutive string ids after the heading's.
 */
#include "BoardInfo.h"

#include <cstdio>

namespace name_share {
namespace {

constexpr unsigned kHeadingId = 61529;

// A fixed-size text field, up to its first NUL.
std::string Field(const char* text, std::size_t size)
{
    // Stops at size when no NUL is found, so a full field without a terminator is never read past
    // its end.
    std::size_t length = 0;
    while (length < size && text[length] != '\0') ++length;
    return std::string(text, length);
}

}  // namespace

std::string BoardInfoText(const CanBoardInfo& info, std::string (*text)(unsigned id))
{
    std::string result = text(kHeadingId);
    char line[96];
    const uint16_t versions[] = {info.hwVersion, info.fwVersion, info.driverVersion, info.libVersion};
    unsigned label = kHeadingId + 1;
    for (uint16_t version : versions) {
        // Example: version 0x0102 gives V1.02, the low byte padded to two hexadecimal digits.
        std::snprintf(line, sizeof line, "V%x.%02x", version >> 8, version & 0xFF);
        result += "\n" + text(label++) + line;
    }
    std::snprintf(line, sizeof line, "0x%x", info.irq);
    result += "\n" + text(label++) + line;
    result += "\n" + text(label++) + std::to_string(info.canCount);
    result += "\n" + text(label++) + Field(info.serial, sizeof info.serial);
    result += "\n" + text(label++) + Field(info.hwType, sizeof info.hwType);
    return result;
}

}  // namespace name_share
