/*
 * Points the kit at the embedded icons, then loads the resource XML.
 */
#include "Resources.h"

#include "kit/module.h"
#include "kit/resources.h"

BOOL LoadKorvaneResources()
{
    kit::SetModuleImageFolder(":/korvane/icons/");
    return kit::LoadModuleResources(KorvaneResourceXml());
}
