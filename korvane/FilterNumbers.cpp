/*
 * ReadHexDigits skips leading blanks, takes a sign and an optional "0x", and keeps the run of
 * hexadecimal digits that follows. ParseCodeOrMask and ParseSingleId then build a value from those
 * digits, each with its own range rule.
 */
#include "FilterNumbers.h"

#include <cctype>

namespace korvane {
namespace {

constexpr std::size_t kCodeDigits = 8;
constexpr uint64_t kLargestId = 0x7FFFFFFF;

struct HexDigits {
    bool negative = false;
    std::string_view digits;  // empty: no number
};

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

unsigned DigitValue(char c)
{
    // Only called on characters that pass IsHexDigit; the letters a-f and A-F map to 10-15.
    return std::isdigit(static_cast<unsigned char>(c)) ? static_cast<unsigned>(c - '0')
                                                       : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

HexDigits ReadHexDigits(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    HexDigits number;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        number.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // "0x" is a prefix only when a digit follows; otherwise the "0" is the number.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && IsHexDigit(text[2])) text.remove_prefix(2);
    std::size_t length = 0;
    while (length < text.size() && IsHexDigit(text[length])) ++length;
    number.digits = text.substr(0, length);
    return number;
}

}  // namespace

std::optional<uint32_t> ParseCodeOrMask(std::string_view text)
{
    const HexDigits number = ReadHexDigits(text);
    // More than eight digits is refused outright rather than cut to 32 bits.
    if (number.digits.empty() || number.digits.size() > kCodeDigits) return std::nullopt;
    uint32_t value = 0;
    for (char c : number.digits) value = value << 4 | DigitValue(c);
    // A negative value wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return number.negative ? 0u - value : value;
}

std::optional<int32_t> ParseSingleId(std::string_view text)
{
    const HexDigits number = ReadHexDigits(text);
    if (number.digits.empty()) return std::nullopt;
    // Sixty-four bits leave room for one more shift after a value up to 0x7FFFFFFF, so the check
    // below catches the overflow before the value wraps.
    uint64_t value = 0;
    for (char c : number.digits) {
        value = value << 4 | DigitValue(c);
        // Stopping at the first digit that goes past the limit keeps very long digit runs from
        // overflowing.
        if (value > kLargestId) return 0;  // 0x80000000 and above read as a negative number
    }
    return number.negative ? 0 : static_cast<int32_t>(value);
}

}  // namespace korvane
