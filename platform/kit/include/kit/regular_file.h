// Reading a file that a setting or the user names: only a regular file opens, so a folder, a
// device or a pipe under the name fails as a missing file does, and opening never waits (a pipe
// without a writer would hold a blocking open).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace kit {

// path opened for reading in binary mode; nullptr when it does not open or is no regular file.
std::FILE* OpenRegularFile(const std::string& path);

// Appends the bytes of path to bytes, its status as opened in *status when given; false, with
// bytes unchanged, when it does not open or is no regular file. A read that fails ends the
// bytes there.
bool ReadRegularFile(const std::string& path, std::string& bytes, struct stat* status = nullptr);

}  // namespace kit
