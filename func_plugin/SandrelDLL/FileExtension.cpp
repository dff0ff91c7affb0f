/*
 * Gives a path's file-name extension in lower case; each byte passes through unsigned char, so
 * tolower never gets a negative argument.
 */
#include "FileExtension.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

std::string LowerCaseExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension;
}
