// The hexadecimal texts of the filter dialog's edits, read as "%x" reads them.
#include "FilterNumbers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One text and what a parser must give for it. The value is an int64_t, so it holds 0xFFFFFFFF and
// still fits the int32_t parser's table.
struct NumberCase {
    std::string text;
    std::optional<int64_t> value;  // nothing: no number
};

TEST(FilterNumbers, CodeOrMaskHasOneToEightDigits)
{
    // Leading blanks and a 0x prefix are skipped. Reading stops at the first non-hex character, as
    // "12G4" gives 0x12. A sign is taken, and "-1" wraps to 0xFFFFFFFF. More than eight digits
    // give no number, even after 0x, while "0x" alone reads as 0.
    const NumberCase cases[] = {
        {"24600000", 0x24600000}, {"ffffffff", 0xFFFFFFFF}, {" \t1f ", 0x1F},     {"0x1F", 0x1F},
        {"0X1f", 0x1F},           {"00000000", 0},          {"12G4", 0x12},       {"1 2", 1},
        {"+a", 0xA},              {"-1", 0xFFFFFFFF},       {"0x", 0},            {"0", 0},
        {"", std::nullopt},       {"   ", std::nullopt},    {"G1", std::nullopt}, {"x1", std::nullopt},
        {"-", std::nullopt},      {"123456789", std::nullopt}, {"0x123456789", std::nullopt},
        {std::string(100, 'F'), std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<uint32_t> value = korvane::ParseCodeOrMask(c.text);
        // The ASSERT ends the test at the first case where presence differs, so the dereference
        // below only runs on a filled optional.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_EQ(*value, static_cast<uint32_t>(*c.value));
        }
    }
}

TEST(FilterNumbers, SingleIdBeyondThePositiveRangeIsZero)
{
    // Only 0 to 0x7FFFFFFF come back as read. Larger or negative readings give 0 rather than no
    // number. Leading zeros do not count toward the length, so 100 zeros then 123 still give
    // 0x123.
    const NumberCase cases[] = {
        {"123", 0x123},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"80000000", 0},
        {"FFFFFFFF", 0},
        {"100000123", 0},  // nine digits are not cut to their last eight
        {std::string(100, '1'), 0},
        {std::string(100, '0') + "123", 0x123},
        {" 0x1abcdef ", 0x1ABCDEF},
        {"-5", 0},
        {"-0", 0},
        {"0x", 0},
        {"", std::nullopt},
        {"xyz", std::nullopt},
        {"+", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<int32_t> value = korvane::ParseSingleId(c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_EQ(*value, *c.value);
        }
    }
}

}  // namespace
