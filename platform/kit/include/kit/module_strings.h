// String lookup by id: the installed resource manager first, then the module's own table.
// The kit is linked statically into every module with hidden symbols, so each module has its
// own table and its own installed lookup.
#pragma once

#include <functional>
#include <string>

namespace kit {

using StringLookup = std::function<bool(unsigned id, std::string& text)>;

// The module's built-in string table.
void SetModuleString(unsigned id, std::string text);
bool FindModuleString(unsigned id, std::string& text);

// The lookup of the installed resource manager; an empty lookup answers nothing.
void SetInstalledStringLookup(StringLookup lookup);
bool FindInstalledString(unsigned id, std::string& text);

}  // namespace kit
