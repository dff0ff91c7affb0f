// The reader of a protocol file, chosen by the file's extension.
#pragma once

#include "ODManager.h"

#include <memory>
#include <string>

// A .ccp reader when the file name's extension is ".ccp" in any case; a DBC reader for every
// other file. A ".ccp" elsewhere in the path (a folder "x.ccp.d/") does not count.
std::unique_ptr<IODManager> NewProtocolReader(const std::string& path);
