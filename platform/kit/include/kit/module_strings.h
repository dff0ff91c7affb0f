// The module's built-in string table. The kit is linked statically into every module with
// hidden symbols, so each module has its own table. LoadModuleResources fills it from the
// module's built-in resources; the resource managers answer from it.
#pragma once

#include <string>

namespace kit {

void SetModuleString(unsigned id, std::string text);
bool FindModuleString(unsigned id, std::string& text);

}  // namespace kit
