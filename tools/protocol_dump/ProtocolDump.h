// The plain-text forms of protocol-dump, shared with the tests that compare them.
#pragma once

#include "ODManager.h"

#include <string>

namespace protocol_dump {

// Every message, standard map first, with its signals and value tables.
std::string DumpModel(const IODManager& model);

// Names and decodes one "ID#HEXDATA" line; false when the line is not a frame.
bool DecodeLine(IODManager& model, const std::string& line, std::string& out);

}  // namespace protocol_dump
