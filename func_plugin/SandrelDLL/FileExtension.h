// File types told by their names.
#pragma once

#include <string>

// The extension of the path's file name with its dot, in lower case (".ccp" for "/p/bus.CCP");
// empty when the file name has none. Dots in folder names do not count.
std::string LowerCaseExtension(const std::string& path);
