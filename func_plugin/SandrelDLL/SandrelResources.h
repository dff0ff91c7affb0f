// The frame analyser's built-in resources: res/SandrelDLL.xml (the window's template 102, its
// tool bar and the Chinese texts), compiled into the plug-in.
#pragma once

#include "kit/wintypes.h"

#include <string_view>

std::string_view SandrelResourceXml();

// Hands the built-in resources to the kit; called once when the plug-in loads.
BOOL LoadSandrelResources();
