/*
 * Sets the kit's icon folder first, then loads the built-in resource XML.
 */
#include "SandrelResources.h"

#include "kit/module.h"
#include "kit/resources.h"

BOOL LoadSandrelResources()
{
    kit::SetModuleImageFolder(":/SandrelDLL/icons/");
    return kit::LoadModuleResources(SandrelResourceXml());
}
