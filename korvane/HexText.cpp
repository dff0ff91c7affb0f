/*
 * Formats a 32-bit value as eight zero-padded capital hexadecimal digits.
 */
#include "HexText.h"

#include <cstdio>

namespace korvane {

std::string HexWord(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace korvane
