/*
 * Reads a whole file into bytes in 64 KiB chunks, appending to what bytes already holds.
 */
#include "FileBytes.h"

#include "RegularFile.h"

#include <cstdio>

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    FILE* file = OpenRegularFile(path);
    if (!file) return false;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
    return true;
}
