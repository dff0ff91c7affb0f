#include "VciSeam.h"

#include "DlgFilter.h"
#include "ferrolink.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace vci_seam {
namespace {

// The library that unscripted calls are passed to. It is null after Reset(nullptr), and then such
// calls answer 0.
ferrolink::Library* bus = nullptr;
std::vector<std::string> calls;
// One queue of results per function name. operator[] in Answer creates an empty queue on first
// use.
std::map<std::string, std::deque<uint32_t>> scripts;
std::deque<CanErrorInfo> scriptedErrors;
std::optional<CanErrorInfo> repeatedError;

// The next scripted or repeated error record, if any.
std::optional<CanErrorInfo> NextScriptedError()
{
    // Queued records are used up in order. Once the queue is empty, the repeated record is
    // returned on every call, or nullopt when none is set.
    if (scriptedErrors.empty()) return repeatedError;
    const CanErrorInfo record = scriptedErrors.front();
    scriptedErrors.pop_front();
    return record;
}

std::string Address(uint32_t devType, uint32_t devIndex)
{
    // Numbers are joined with single spaces, e.g. device type 31 and index 0 give "31 0".
    return std::to_string(devType) + " " + std::to_string(devIndex);
}

std::string Address(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    return Address(devType, devIndex) + " " + std::to_string(canIndex);
}

// The recorded call, then the scripted answer or the library's (through forward).
template <typename Forward>
uint32_t Answer(const std::string& function, const std::string& arguments, Forward forward)
{
    calls.push_back(function + " " + arguments);
    // A scripted result is returned without calling forward, so a scripted ReadErrInfo never
    // reaches the scripted error records or the library either.
    auto& script = scripts[function];
    if (!script.empty()) {
        const uint32_t result = script.front();
        script.pop_front();
        return result;
    }
    return bus ? forward(*bus) : 0;
}

// What a reference type's data holds, as the test reads it.
std::string ReferenceData(uint32_t refType, const void* data)
{
    if (!data) return "";
    uint32_t word = 0;
    switch (refType) {
    case 0:
    // memcpy reads the 32-bit value without assuming data is aligned for a uint32_t.
    case 3: std::memcpy(&word, data, sizeof word); return " " + std::to_string(word);
    case 4: return " " + std::to_string(*static_cast<const uint8_t*>(data));
    case 7: {
        CanFilterRecord range{};
        std::memcpy(&range, data, sizeof range);
        char text[48];
        // A range with isExtended 1 from 0x100 to 0x7ff prints as " 1:100-7ff".
        std::snprintf(text, sizeof text, " %d:%x-%x", range.isExtended, range.startId, range.endId);
        return text;
    }
    default: return " data";
    }
}

}  // namespace

void Reset(ferrolink::Library* library)
{
    bus = library;
    calls.clear();
    scripts.clear();
    scriptedErrors.clear();
    repeatedError.reset();
}

void ScriptErrors(std::vector<CanErrorInfo> records)
{
    // Replaces any records still queued instead of appending to them.
    scriptedErrors.assign(records.begin(), records.end());
}

void RepeatError(const CanErrorInfo* error)
{
    repeatedError = error ? std::optional<CanErrorInfo>(*error) : std::nullopt;
}

void Script(const std::string& function, std::vector<uint32_t> results)
{
    scripts[function].assign(results.begin(), results.end());
}

std::vector<std::string> Take()
{
    // Hands over the log and leaves it empty, so each Take returns only the calls made since the
    // last one.
    return std::exchange(calls, {});
}

}  // namespace vci_seam

using vci_seam::Address;
using vci_seam::Answer;
using vci_seam::NextScriptedError;
using vci_seam::ReferenceData;

extern "C" uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t reserved)
{
    return Answer("OpenDevice", Address(devType, devIndex),
                  [&](ferrolink::Library& l) { return l.OpenDevice(devType, devIndex, reserved); });
}

extern "C" uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex)
{
    return Answer("CloseDevice", Address(devType, devIndex),
                  [&](ferrolink::Library& l) { return l.CloseDevice(devType, devIndex); });
}

extern "C" uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanInitConfig* config)
{
    // config is read before Answer runs, so a null config cannot be passed. btr0 and btr1 print as
    // two hex digits each, e.g. 0x00 and 0x1C give "btr=001c".
    char init[64];
    std::snprintf(init, sizeof init, " mode=%u code=%x mask=%x btr=%02x%02x", config->mode, config->accCode,
                  config->accMask, config->btr0, config->btr1);
    return Answer("InitCAN", Address(devType, devIndex, canIndex) + init,
                  [&](ferrolink::Library& l) { return l.InitCAN(devType, devIndex, canIndex, config); });
}

extern "C" uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    return Answer("StartCAN", Address(devType, devIndex, canIndex),
                  [&](ferrolink::Library& l) { return l.StartCAN(devType, devIndex, canIndex); });
}

extern "C" uint32_t VCI_ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    return Answer("ResetCAN", Address(devType, devIndex, canIndex),
                  [&](ferrolink::Library& l) { return l.ResetCAN(devType, devIndex, canIndex); });
}

extern "C" uint32_t VCI_ReadBoardInfo(uint32_t devType, uint32_t devIndex, CanBoardInfo* info)
{
    return Answer("ReadBoardInfo", Address(devType, devIndex),
                  [&](ferrolink::Library& l) { return l.ReadBoardInfo(devType, devIndex, info); });
}

extern "C" uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t canIndex, CanErrorInfo* error)
{
    return Answer("ReadErrInfo", Address(devType, devIndex, canIndex), [&](ferrolink::Library& l) {
        // Runs only when a library is installed and ReadErrInfo has no scripted result. A scripted
        // record is copied out and answered with 1, without asking the library.
        const std::optional<CanErrorInfo> scripted = NextScriptedError();
        if (!scripted) return l.ReadErrInfo(devType, devIndex, canIndex, error);
        *error = *scripted;
        return 1u;
    });
}

extern "C" uint32_t VCI_SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex, uint32_t refType,
                                     void* data)
{
    // The line includes a decoded form of data, so tests can check which reference types and
    // values the plug-in sent.
    return Answer("SetReference",
                  Address(devType, devIndex, canIndex) + " " + std::to_string(refType) + ReferenceData(refType, data),
                  [&](ferrolink::Library& l) { return l.SetReference(devType, devIndex, canIndex, refType, data); });
}
