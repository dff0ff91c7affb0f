// The plain-text forms of protocol-dump, shared with the tests that compare them.
#pragma once

#include "ODManager.h"

#include <memory>
#include <string>

namespace protocol_dump {

// The reader the analyser window chooses for path: .ccp files by name, DBC for all others.
std::unique_ptr<IODManager> ReaderFor(const std::string& path);

// Every message, standard map first, with its signals and value tables.
std::string DumpModel(const IODManager& model);

// Names and decodes one "ID#HEXDATA" line; false when the line is not a frame.
bool DecodeLine(IODManager& model, const std::string& line, std::string& out);

}  // namespace protocol_dump
