#include "SandrelResources.h"

#include "kit/resources.h"

BOOL LoadSandrelResources()
{
    return kit::LoadModuleResources(SandrelResourceXml());
}
