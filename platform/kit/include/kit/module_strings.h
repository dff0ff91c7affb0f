// The module's built-in string table, one per module (kit/module.h). LoadModuleResources fills
// it from the module's built-in resources; the resource managers answer from it.
#pragma once

#include <string>

namespace kit {

void SetModuleString(unsigned id, std::string text);
bool FindModuleString(unsigned id, std::string& text);

}  // namespace kit
