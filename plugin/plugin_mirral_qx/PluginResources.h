// The plug-in's built-in resources: res/plugin_mirral_qx.xml, compiled into the plug-in.
#pragma once

#include "kit/wintypes.h"

#include <string_view>

std::string_view PluginMirralQxResourceXml();

// Hands the built-in resources to the plug-in's own part of the kit; called once at load.
BOOL LoadPluginResources();
