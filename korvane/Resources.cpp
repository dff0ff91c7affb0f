#include "Resources.h"

#include "kit/resources.h"

BOOL LoadKorvaneResources()
{
    return kit::LoadModuleResources(KorvaneResourceXml());
}
