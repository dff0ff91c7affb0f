// The number arithmetic of the go-to-row and display-count dialogs.
#pragma once

#include <string_view>

namespace korvane {

inline constexpr int kMinShowBuffer = 1;
inline constexpr int kMaxShowBuffer = 2500000;

// The leading decimal number of text after blanks, with an optional sign; 0 when there is
// none. Numbers beyond the 32-bit range give the nearest end of it.
int LeadingNumber(std::string_view text);

// The display count a typed number gives: 1 to 2 500 000.
int ClampShowBuffer(int typed);

// The go-to row after an up-down step; the up arrow brings a delta of -1. Never below 0.
int StepRow(int row, int delta);

}  // namespace korvane
