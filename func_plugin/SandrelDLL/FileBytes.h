// Reading a protocol file whole, as bytes.
#pragma once

#include <string>

// Appends the file's bytes to bytes; false when it does not open or is no regular file.
bool ReadFileBytes(const std::string& path, std::string& bytes);
