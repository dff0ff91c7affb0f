// What the readers' fuzz targets share: the input as a file, and decoding every message.
#pragma once

#include "ODManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Writes the input into one temporary file per process and returns its path ("" on failure).
inline std::string WriteFuzzInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/korvane-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return "";
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

// Names and decodes a frame of every message the model holds.
inline void DecodeEveryMessage(IODManager& model)
{
    const uint8_t frame[8] = {0xFF, 0x00, 0xA5, 0x5A, 0x12, 0x34, 0x56, 0x78};
    std::vector<CSignalValue> values;
    char name[kMessageNameSize];
    for (const auto* messages : {&model.StandardMessages, &model.ExtendedMessages}) {
        const bool extended = messages == &model.ExtendedMessages;
        for (const auto& [key, message] : *messages) {
            model.GetMessageName(key, extended, name);
            model.DecodeFrame(key, extended, 8, frame, values);
        }
    }
}
