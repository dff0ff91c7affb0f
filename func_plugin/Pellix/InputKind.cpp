/*
 * Checks whether an open file fits the chosen kind and works out how much of it remains to send,
 * reading the header or title line when the kind has one.
 */
#include "InputKind.h"

#include <string>

#include "InputFile.h"

namespace {

constexpr std::string_view kOrbicaHeaderText = "Quintra CAN Data";

// The header's text runs to its first NUL, so the NUL must follow the text at once.
bool HasOrbicaHeader(CInputFile& file)
{
    char header[kOrbicaHeaderSize];
    // A file shorter than the header fails the check.
    if (file.Read(header, sizeof header) != sizeof header) return false;
    const std::string_view bytes(header, sizeof header);
    return bytes.substr(0, bytes.find('\0')) == kOrbicaHeaderText;
}

}  // namespace

std::optional<uint64_t> CountToSend(CInputFile& file, FileKind kind, std::string_view path)
{
    const uint64_t length = file.GetLength();
    switch (kind) {
    case CommonFile:
        return length;
    case OrbicaCanFile:
        if (!HasOrbicaHeader(file)) return std::nullopt;
        // For a length of 68: (68 - 20) / 24 = 2 records; trailing bytes that do not fill a record
        // are not counted.
        return length > kOrbicaHeaderSize ? (length - kOrbicaHeaderSize) / kOrbicaRecordSize : 0;
    case FrameTextFile: {
        // The path only has to contain ".txt" somewhere.
        if (path.find(".txt") == std::string_view::npos) return std::nullopt;
        std::string title;  // only its length counts
        uint64_t titleLength = 0;
        if (!file.ReadLine(title, 0, titleLength)) return 0;
        // The +1 is the title's line feed: a 10-byte title in a 100-byte file leaves 89.
        const uint64_t titleBytes = titleLength + 1;
        return length > titleBytes ? length - titleBytes : 0;
    }
    }
    return std::nullopt;
}
