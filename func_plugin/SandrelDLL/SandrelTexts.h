// The frame analyser's texts by id (the ids of SandrelDLLIds.h).
#pragma once

#include "kit/wintypes.h"

#include <string>

// The text of id from the plug-in's own string table (Chinese); empty when there is none.
std::string LoadSandrelText(UINT id);
