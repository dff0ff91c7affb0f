// The program folder as the tool plug-ins know it: the folder of the running program's executable
// (the main program's, not the plug-in's).
#pragma once

#include <string>

// Without a trailing "/"; empty when the executable's path cannot be read.
std::string ExecutableFolder();
