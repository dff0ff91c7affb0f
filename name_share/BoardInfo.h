// The board information text that the program and the device plug-in show alike.
#pragma once

#include "ferrolink.h"

#include <string>

namespace name_share {

// The heading (string 61529) and eight lines, each a label (strings 61530 to 61537) and a
// value: the four versions as "V%x.%02x" of their high and low byte, the interrupt in
// hexadecimal, the channel count, the serial number and the hardware type (each text up to its
// first NUL and never beyond its field). text gives the string of an id.
std::string BoardInfoText(const CanBoardInfo& info, std::string (*text)(unsigned id));

}  // namespace name_share
