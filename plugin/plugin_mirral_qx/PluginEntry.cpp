// What the plug-in does as the program loads and unloads it: its built-in resources join its
// own part of the kit at load; its resource manager lets go of its language file at unload.
#include "PluginResources.h"

#include "kit/resources.h"

namespace {

struct PluginEntry {
    PluginEntry() { LoadPluginResources(); }
    ~PluginEntry() { kit::XTPResourceManager()->Close(); }
} entry;

}  // namespace
