/*
 * Parses, clamps and steps the dialogs' row and count numbers in 64-bit arithmetic, so that no
 * step overflows int.
 */
#include "RowNumbers.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace korvane {

int LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1);
    if (negative) value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int ClampShowBuffer(int typed)
{
    return std::clamp(typed, kMinShowBuffer, kMaxShowBuffer);
}

int StepRow(int row, int delta)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{row} - delta, 0, INT_MAX));
}

}  // namespace korvane
