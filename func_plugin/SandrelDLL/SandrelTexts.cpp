#include "SandrelTexts.h"

#include "kit/module_strings.h"

std::string LoadSandrelText(UINT id)
{
    std::string text;
    kit::FindModuleString(id, text);
    return text;
}
