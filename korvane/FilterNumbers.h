// The hexadecimal numbers typed into the acceptance-filter dialog, read as "%x" reads them
// from the text trimmed of white space: an optional sign, an optional "0x", then the
// hexadecimal digits up to the first other character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// An acceptance code or mask: nothing when the text holds no digits or more than eight, so
// that the value in use is kept.
std::optional<uint32_t> ParseCodeOrMask(std::string_view text);

// The single identifier, read into 64 bits: nothing without digits; a negative number or one
// of 0x80000000 and above, however many digits it has, gives 0.
std::optional<int32_t> ParseSingleId(std::string_view text);

}  // namespace korvane
