// The plug-in's built-in resources join its own part of the kit as the program loads it. At
// unloading the kit closes and frees the plug-in's resource manager with the rest of its state.
#include "PluginResources.h"

namespace {

struct PluginEntry {
    PluginEntry() { LoadPluginResources(); }
} entry;

}  // namespace
