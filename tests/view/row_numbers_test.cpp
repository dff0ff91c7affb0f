/*
 * Checks RowNumbers: LeadingNumber reads the integer a text starts with, ClampShowBuffer brings it
 * into 1..2500000, and StepRow moves a go-to row by an arrow's step.
 */
#include "RowNumbers.h"

#include <gtest/gtest.h>

using korvane::ClampShowBuffer;
using korvane::LeadingNumber;
using korvane::StepRow;

namespace {

struct TypedCase {
    const char* text;
    int leading;
    int showBuffer;
};

TEST(RowNumbers, TypedTextGivesTheLeadingNumberAndTheDisplayCount)
{
    // Leading spaces and a sign are read and trailing text is ignored. No digits gives 0, and
    // overflow saturates at INT_MAX or INT_MIN.
    const TypedCase cases[] = {
        {"3000", 3000, 3000},          {"1", 1, 1},
        {"2500000", 2500000, 2500000}, {"3000000", 3000000, 2500000},
        {"0", 0, 1},                   {"-7", -7, 1},
        {"abc", 0, 1},                 {"", 0, 1},
        {"  42 rows", 42, 42},         {"+12x", 12, 12},
        {"99999999999999999999", INT_MAX, 2500000},
        {"-99999999999999999999", INT_MIN, 1},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingNumber(c.text), c.leading);
        EXPECT_EQ(ClampShowBuffer(LeadingNumber(c.text)), c.showBuffer);
    }
}

TEST(RowNumbers, UpArrowCountsUpAndDownArrowStopsAtZero)
{
    int row = 0;
    // A step of -1, the up arrow, adds one. A step of 1 subtracts one but stops at 0, and INT_MAX
    // does not wrap.
    for (int press = 0; press < 3; ++press) row = StepRow(row, -1);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(StepRow(0, 1), 0);
    EXPECT_EQ(StepRow(3, 1), 2);
    EXPECT_EQ(StepRow(INT_MAX, -1), INT_MAX);
}

}  // namespace
