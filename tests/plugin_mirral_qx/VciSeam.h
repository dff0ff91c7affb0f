// The CAN-interface functions that the plug-in calls, defined in the test program: each call is
// recorded as a line of text, answered with a scripted result when one is queued, and otherwise
// passed on to a library of the test's own (a virtual bus) or answered 0 without one.
#pragma once

#include "library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vci_seam {

// Forgets the calls and the scripts; later calls go to library (nullptr: none).
void Reset(ferrolink::Library* library);
// The next calls of function ("StartCAN", "OpenDevice", ...) answer these results in order.
void Script(const std::string& function, std::vector<uint32_t> results);
// The next calls of VCI_ReadErrInfo answer 1 with these records in order.
void ScriptErrors(std::vector<CanErrorInfo> records);
// While error is set, every VCI_ReadErrInfo answers 1 with it: a bus that never stops producing
// errors. nullptr ends it.
void RepeatError(const CanErrorInfo* error);
// The calls since the last Reset or Take, e.g. "OpenDevice 31 0", "SetReference 31 0 0 0 500000",
// "InitCAN 31 0 0 mode=1", "SetReference 31 0 2 7 1:100-7ff"; then forgets them.
std::vector<std::string> Take();

}  // namespace vci_seam
