// Eight-digit hexadecimal texts in capitals, as the send dialogs show an identifier and the
// acceptance-filter dialog shows code and mask.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

std::string HexWord(uint32_t value);  // "%08X"

}  // namespace korvane
