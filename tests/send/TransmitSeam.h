// A stand-in for the CAN-interface library's VCI_Transmit: it records every call, takes all
// frames unless a call is scripted to take fewer, and can pass the frames on to a virtual
// bus of the test's own.
#pragma once

#include "ferrolink.h"
#include "library.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace transmit_seam {

struct Call {
    uint32_t devType;
    uint32_t devIndex;
    uint32_t canIndex;
    std::vector<CanFrame> frames;
    std::chrono::steady_clock::time_point at;
};

// Forgets the calls and the script; no virtual bus.
void Reset();
// Call number index (from 0) returns taken.
void ScriptCall(int index, int32_t taken);
// Every later recorded call runs action before it answers (null: nothing).
void DuringCalls(std::function<void()> action);
// Later calls go to library, which answers them.
void UseBus(ferrolink::Library* library);
std::vector<Call> Calls();
int CallCount();
// Counts only, without recording (for the benchmark).
void SetRecording(bool record);

}  // namespace transmit_seam
