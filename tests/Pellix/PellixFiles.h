// Input files of the file sender, built as the tools that write them lay them out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "ferrolink.h"
#include "kit/codec.h"

namespace pellixtest {

inline const std::string kOrbicaHeader("Quintra CAN Data\0abc", 20);

// The main program's text-save title line in Chinese, with its line end.
inline const std::string kTitleLine =
    "序号          传输方向  接收时间标识       帧ID        帧格式  帧类型  数据长度   数据\r\n";

inline CanFrame MakeFrame(uint32_t id, bool remote, bool extended, std::vector<uint8_t> data,
                          uint8_t dataLen)
{
    CanFrame frame{};
    frame.id = id;
    frame.isRemote = remote;
    frame.isExtended = extended;
    frame.dataLen = dataLen;
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), sizeof frame.data), frame.data);
    return frame;
}

inline CanFrame DataFrame(uint32_t id, bool extended, std::vector<uint8_t> data)
{
    const auto length = static_cast<uint8_t>(data.size());
    return MakeFrame(id, false, extended, std::move(data), length);
}

// Record i of a generated .can file: every field differs from record to record.
inline CanFrame OrbicaRecord(uint32_t i)
{
    CanFrame frame = MakeFrame(0x100 + i * 3, i % 5 == 4, i % 2 == 1,
                               {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3),
                                uint8_t(i + 4), uint8_t(i + 5), uint8_t(i + 6), uint8_t(i + 7)},
                               uint8_t(i % 9));
    frame.timestamp = 1000 + i;
    frame.hasTimestamp = 1;
    frame.sendType = 0xFF;  // as received; the sender replaces it
    return frame;
}

inline std::string RecordBytes(const CanFrame& frame)
{
    return std::string(reinterpret_cast<const char*>(&frame), sizeof frame);
}

inline std::string OrbicaFile(uint32_t records, std::size_t surplus = 0)
{
    std::string bytes = kOrbicaHeader + std::string(surplus, '\xEE');
    for (uint32_t i = 0; i < records; ++i) bytes += RecordBytes(OrbicaRecord(i));
    return bytes;
}

// A text save: the title line and the given lines (UTF-8 in the source), in code page 936.
inline std::string TextSave(std::string_view lines)
{
    return kit::Utf8ToGbk(kTitleLine) + kit::Utf8ToGbk(lines);
}

// A sparse file named name of length bytes holding the given pieces at their offsets, so that
// files of gigabytes cost no disk; empty when the file system cannot hold a file that long.
inline std::string SparseFile(const testsupport::TempDir& dir, std::string_view name, uint64_t length,
                              const std::vector<std::pair<uint64_t, std::string>>& pieces)
{
    const std::string path = dir.file(name);
    std::error_code error;
    std::ofstream(path, std::ios::binary).flush();
    std::filesystem::resize_file(path, length, error);
    if (error) return {};
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, bytes] : pieces)
        out.seekp(static_cast<std::streamoff>(offset)).write(bytes.data(), bytes.size());
    return out ? path : std::string();
}

// The frame as the sender transmits it with the given send type.
inline CanFrame WithSendType(CanFrame frame, uint8_t sendType)
{
    frame.sendType = sendType;
    return frame;
}

// What a receiver sees of a frame: identifier, format, type, length and the data of a data frame.
inline bool SameOnTheWire(const CanFrame& a, const CanFrame& b)
{
    return a.id == b.id && a.isRemote == b.isRemote && a.isExtended == b.isExtended &&
           a.dataLen == b.dataLen &&
           (a.isRemote || std::memcmp(a.data, b.data, std::min<std::size_t>(a.dataLen, 8)) == 0);
}

}  // namespace pellixtest

inline bool operator==(const CanFrame& a, const CanFrame& b)
{
    return pellixtest::SameOnTheWire(a, b) && a.sendType == b.sendType && a.timestamp == b.timestamp &&
           a.hasTimestamp == b.hasTimestamp;
}

inline void PrintTo(const CanFrame& f, std::ostream* os)
{
    *os << "{id 0x" << std::hex << f.id << std::dec << " send " << int(f.sendType) << " remote "
        << int(f.isRemote) << " ext " << int(f.isExtended) << " len " << int(f.dataLen) << " data";
    for (int i = 0; i < 8; ++i) *os << ' ' << std::hex << int(f.data[i]) << std::dec;
    *os << " ts " << f.timestamp << '/' << int(f.hasTimestamp) << '}';
}
