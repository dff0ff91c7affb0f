// The file-sender benchmarks' 100 MB input files, written into a temporary folder, and the
// virtual device they are sent on: channel 0 sends, channel 1 receives, at 1 Mbit/s.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "InputKind.h"
#include "TempDir.h"
#include "ferrolink.h"

namespace pellixbench {

inline constexpr uint64_t kFileBytes = 100ull << 20;
inline constexpr uint32_t kDeviceType = 4;
inline constexpr uint32_t kSender = 0;
inline constexpr uint32_t kReceiver = 1;

inline const testsupport::TempDir& Folder()
{
    static const testsupport::TempDir folder;
    return folder;
}

// A .can file of kFileBytes at most: 8-byte standard data frames.
inline std::string WriteCanFile(const std::string& path, uint64_t fileBytes = kFileBytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write("Quintra CAN Data\0\0\0\0", kOrbicaHeaderSize);
    for (uint64_t written = kOrbicaHeaderSize; written + kOrbicaRecordSize <= fileBytes;
         written += kOrbicaRecordSize) {
        CanFrame frame{};
        frame.id = static_cast<uint32_t>(written & 0x7FF);
        frame.dataLen = 8;
        for (uint8_t& byte : frame.data) byte = static_cast<uint8_t>(written >> 3);
        out.write(reinterpret_cast<const char*>(&frame), sizeof frame);
    }
    return path;
}

inline void StartChannels()
{
    VCI_OpenDevice(kDeviceType, 0, 0);
    CanInitConfig config{};
    config.accMask = 0xFFFFFFFF;
    config.filterMode = 1;
    config.btr1 = 0x14;
    for (uint32_t canIndex : {kSender, kReceiver}) {
        VCI_InitCAN(kDeviceType, 0, canIndex, &config);
        VCI_StartCAN(kDeviceType, 0, canIndex);
    }
}

}  // namespace pellixbench
