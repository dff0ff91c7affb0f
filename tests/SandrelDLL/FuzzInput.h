// What the readers' fuzz targets share: the input as a file, and decoding every message.
#pragma once

#include "MemoryFile.h"
#include "ODManager.h"

#include <string>
#include <vector>

// Puts the input into a file and returns its path ("" on failure).
inline std::string WriteFuzzInput(const uint8_t* data, size_t size)
{
    static const testsupport::MemoryFile file;
    return file.write(data, size) ? file.path() : "";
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
