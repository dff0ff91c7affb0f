/*
 * Checks ErrorValuesOf, which turns one error code into the values shown as separate rows. It
 * yields each single error bit that has a row, in ascending order, then each library code whose
 * bits are all set in the code.
 */
#include "ErrorValues.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SplitCase {
    const char* name;
    uint32_t code;
    std::vector<uint32_t> values;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ErrorValues : public testing::TestWithParam<SplitCase> {};

TEST_P(ErrorValues, OneRowPerErrorBitThenPerLibraryCodeWhoseBitsAreAllSet)
{
    EXPECT_EQ(ErrorValuesOf(GetParam().code), GetParam().values);
}

// 0x30005 is 0x30000 | 0x4 | 0x1, so it yields 0x30004 and 0x30005 but not 0x30002 or 0x30003,
// which need bit 0x2. Bit 0x80 and bits above 0x20000 never give a row.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorValues,
    testing::Values(
        SplitCase{"no_error", 0x0, {}},
        SplitCase{"bit_0x80_alone_gives_none", 0x80, {}},
        SplitCase{"bits_above_0x20000_give_none", 0x40000 | 0x80000000, {}},
        SplitCase{"buffer_overflow", 0x40, {0x40}},
        SplitCase{"arbitration_lost_and_bus_error", 0x18, {0x08, 0x10}},
        SplitCase{"bus_off_beside_0x80", 0xA0, {0x20}},
        SplitCase{"device_bits_in_order", 0x8400, {0x400, 0x8000}},
        SplitCase{"not_connected", 0x30005, {0x01, 0x04, 0x10000, 0x20000, 0x30000, 0x30004, 0x30005}},
        SplitCase{"port_and_index_give_their_code", 0x30000, {0x10000, 0x20000, 0x30000}},
        // Library codes are tests of bits: 0x30007 holds the bits of all six.
        SplitCase{"send_too_fast",
                  0x30007,
                  {0x01, 0x02, 0x04, 0x10000, 0x20000, 0x30000, 0x30002, 0x30003, 0x30004, 0x30005, 0x30006,
                   0x30007}},
        SplitCase{"every_bit",
                  0xFFFFFFFF,
                  {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000,
                   0x8000, 0x10000, 0x20000, 0x30000, 0x30002, 0x30003, 0x30004, 0x30005, 0x30006,
                   0x30007}}));

}  // namespace
