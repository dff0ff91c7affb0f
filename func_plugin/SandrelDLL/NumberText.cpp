/*
 * Reads numbers with std::from_chars after stripping what from_chars does not accept itself: white
 * space, a '+' sign and the "0x" prefix. Convert turns from_chars errors into the exceptions,
 * quoting the whole text. The integer readers parse an unsigned magnitude and apply the sign
 * themselves.
 */
#include "NumberText.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace number_text {
namespace {

// The C locale's white space: blank, tab, newline, vertical tab, form feed and carriage return.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Removes leading white space and one sign; true when the sign was a minus.
bool TakeSign(std::string_view& text)
{
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
    return negative;
}

template <typename Number, typename... Format>
Number Convert(std::string_view text, std::string_view original, Format... format)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format...);
    // A text with no digit where the number should start, such as "-" alone, is invalid_argument.
    if (error == std::errc::invalid_argument || end == text.data()) {
        throw std::invalid_argument("no number in \"" + std::string(original) + "\"");
    }
    if (error == std::errc::result_out_of_range) {
        throw std::out_of_range("number out of range in \"" + std::string(original) + "\"");
    }
    return value;
}

bool StartsWithDigit(std::string_view text, int base)
{
    if (text.empty()) return false;
    // Setting bit 0x20 lowercases ASCII letters and leaves digits unchanged.
    const char c = static_cast<char>(text.front() | 0x20);
    return (c >= '0' && c <= '9' && c - '0' < base) || (base == 16 && c >= 'a' && c <= 'f');
}

}  // namespace

int32_t ToInt32(std::string_view text)
{
    std::string_view rest = text;
    const bool negative = TakeSign(rest);
    const auto magnitude = Convert<uint32_t>(rest, text, 10);
    // A negative number may be one larger: "-2147483648" gives 0x80000000, and 0u minus that
    // converts to INT32_MIN.
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    if (magnitude > limit) throw std::out_of_range("number out of range in \"" + std::string(text) + "\"");
    return negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
}

uint32_t ToUInt32(std::string_view text)
{
    std::string_view rest = text;
    const bool negative = TakeSign(rest);
    int base = 10;
    // "0x" counts only when a hex digit follows it. Otherwise the text is read as octal 0, which
    // stops at the x.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] | 0x20) == 'x' && StartsWithDigit(rest.substr(2), 16)) {
        base = 16;
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest[0] == '0') {
        // Example: "010" is 8, while "09" reads 0 and stops at the 9.
        base = 8;
    }
    const auto magnitude = Convert<uint32_t>(rest, text, base);
    // Example: "-1" gives 4294967295.
    return negative ? 0u - magnitude : magnitude;
}

double ToDouble(std::string_view text)
{
    std::string_view rest = text;
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    // from_chars takes a leading '-' but not '+'. In "+-1" or a lone "+" the '+' is kept, so the
    // text fails as no number.
    if (!rest.empty() && rest.front() == '+' && rest.size() > 1 && rest[1] != '-') rest.remove_prefix(1);
    return Convert<double>(rest, text, std::chars_format::general);
}

}  // namespace number_text
