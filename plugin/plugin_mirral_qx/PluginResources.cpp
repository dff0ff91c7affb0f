/*
 * Passes the compiled-in resource XML to the kit's module resource loader and returns the loader's
 * result.
 */
#include "PluginResources.h"

#include "kit/resources.h"

BOOL LoadPluginResources()
{
    return kit::LoadModuleResources(PluginMirralQxResourceXml());
}
