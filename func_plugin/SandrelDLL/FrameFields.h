// Texts of a frame's fields that the frame list and the frame exports write alike. Each
// appends to out and is independent of the process's locale.
#pragma once

#include "ferrolink.h"

#include <cstdint>
#include <string>

namespace frame_fields {

// Shown where a field has no value: the addresses of a standard frame, an unknown name.
inline constexpr char kNoValue[] = "--";

void AppendDecimal(std::string& out, int64_t value);

// Upper-case hexadecimal with at least digits digits, leading zeros ("%0*X").
void AppendHex(std::string& out, uint32_t value, int digits);

// A time stamp in units of 0.1 ms as seconds with four decimals ("%.4lf").
void AppendSeconds(std::string& out, uint32_t timestamp);

// The J1939 source address (bits 0-7) of an extended frame; kNoValue for a standard frame.
void AppendSourceAddress(std::string& out, const CanFrame& frame);

// The J1939 destination address (bits 8-15) of an extended frame whose PF is below 240;
// kNoValue otherwise.
void AppendDestinationAddress(std::string& out, const CanFrame& frame);

// The number of data bytes a frame shows: its dataLen, at most 8.
int DataByteCount(const CanFrame& frame);

// The shown data bytes, each as two upper-case digits and a blank.
void AppendDataBytes(std::string& out, const CanFrame& frame);

}  // namespace frame_fields
