// Opening an input file that the user named: only a regular file opens, so a folder, a device
// or a pipe named as a file fails as a file that does not open, and opening never waits.
#pragma once

#include <cstdio>
#include <string>

// path opened for reading in binary mode; nullptr when it does not open or is no regular file.
std::FILE* OpenRegularFile(const std::string& path);
