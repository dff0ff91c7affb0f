// A temporary folder made a program folder for a CCANGlobal.
#pragma once

#include "TempDir.h"

#include <filesystem>
#include <string>

namespace testsupport {

// Gives dir the language folder of the program folder the build lays out, into which a
// CCANGlobal saves the language chosen as it ends; dir as a CCANGlobal takes it.
inline std::string MakeProgramFolder(const TempDir& dir)
{
    std::filesystem::create_directory(dir.path() / "language");
    return dir.path().string() + "/";
}

}  // namespace testsupport
