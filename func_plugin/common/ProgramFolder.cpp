/*
 * Finds the executable's folder by reading the /proc/self/exe link, giving an empty string on
 * error.
 */
#include "ProgramFolder.h"

#include <filesystem>

std::string ExecutableFolder()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : executable.parent_path().string();
}
