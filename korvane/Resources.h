// The main program's built-in resources: res/korvane.xml, compiled into the program.
#pragma once

#include "kit/wintypes.h"

#include <string_view>

std::string_view KorvaneResourceXml();

// Hands the built-in resources to the kit; called once at start, before any window exists.
BOOL LoadKorvaneResources();
