// Free helpers shared by the main program and the device plug-in.
#pragma once

#include "kit/wintypes.h"

#include <string>

namespace name_share {

// The string of id from the installed resource manager, else from the module's own table,
// else the empty text.
std::string LoadResString(unsigned id);

// Path of the module file that holds this code (the program, or the plug-in it is compiled into).
std::string GetModuleFilePath();

// Folder of GetModuleFilePath, with a trailing "/".
std::string GetAppFolder();

// A file name without a folder part (not empty, no "/", neither "." nor ".."), so that a file
// named by outside input stays inside the folder it is looked up in.
bool IsPlainFileName(const std::string& name);

// Starts file with parameters split into arguments (double quotes group), in folder when
// given, without a shell. With wait, blocks until it ends and stores its exit code.
// FALSE when the program does not start. showMode is accepted for the callers' sake.
BOOL RunProgram(const char* file, const char* parameters, const char* folder, int showMode, BOOL wait,
                unsigned* exitCode);

}  // namespace name_share
