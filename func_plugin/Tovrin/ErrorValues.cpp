#include "ErrorValues.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 17> kErrorBits = {0x1,    0x2,    0x4,    0x8,    0x10,    0x20,
                                                 0x40,   0x100,  0x200,  0x400,  0x800,   0x1000,
                                                 0x2000, 0x4000, 0x8000, 0x10000, 0x20000};

// Library codes are combinations of the bits above; a code matches when all its bits are set.
constexpr std::array<uint32_t, 7> kLibraryCodes = {0x30000, 0x30002, 0x30003, 0x30004, 0x30005, 0x30006, 0x30007};

}  // namespace

std::vector<uint32_t> ErrorValuesOf(uint32_t code)
{
    std::vector<uint32_t> values;
    for (const uint32_t bit : kErrorBits) {
        if (code & bit) values.push_back(bit);
    }
    for (const uint32_t libraryCode : kLibraryCodes) {
        if ((code & libraryCode) == libraryCode) values.push_back(libraryCode);
    }
    return values;
}
