// The rows one controller error record gives: one error value per row.
#pragma once

#include <cstdint>
#include <vector>

// The error values of code in row order: each error bit set among 0x1-0x40 and 0x100-0x20000
// alone, then 0x30000 and the library codes 0x30002-0x30007 whose bits are all set. Bit 0x80
// and the bits above 0x20000 give no row of their own.
std::vector<uint32_t> ErrorValuesOf(uint32_t code);
