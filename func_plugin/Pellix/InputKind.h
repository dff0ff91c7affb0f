// The three kinds of file the file sender replays, and how much of each is to be sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class CInputFile;

// Remaining counts are bytes, records and bytes after the title line respectively.
enum FileKind : int32_t {
    CommonFile = 0,     // any file, sent as raw bytes, 8 to a frame
    OrbicaCanFile = 1,  // header of 20 bytes, then frame records of 24 bytes
    FrameTextFile = 2,  // the main program's text save: a title line, then one frame a line
};

inline constexpr std::size_t kOrbicaHeaderSize = 20;
inline constexpr std::size_t kOrbicaRecordSize = 24;

// The remaining count at the start of a send, or nothing when the file is not of the kind.
// Reads the header of a .can file and the title line of a text save; the file is left after
// the title line.
std::optional<uint64_t> CountToSend(CInputFile& file, FileKind kind, std::string_view path);
