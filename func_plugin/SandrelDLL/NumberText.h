// Numbers read from protocol files, independent of the process's locale. Each skips leading
// white space, reads as far as the number goes, and throws std::invalid_argument when no
// number starts the text and std::out_of_range when it does not fit.
#pragma once

#include <cstdint>
#include <string_view>

namespace number_text {

// Decimal, with an optional sign.
int32_t ToInt32(std::string_view text);

// Automatic base: "0x" hexadecimal, a leading 0 octal, else decimal; a minus sign negates
// modulo 2^32.
uint32_t ToUInt32(std::string_view text);

// Decimal fraction with an optional exponent.
double ToDouble(std::string_view text);

}  // namespace number_text
