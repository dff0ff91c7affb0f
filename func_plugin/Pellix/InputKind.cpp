#include "InputKind.h"

#include <algorithm>
#include <limits>
#include <string>

#include "InputFile.h"

namespace {

constexpr std::string_view kOrbicaHeaderText = "Quintra CAN Data";

uint32_t ClampCount(uint64_t count)
{
    return static_cast<uint32_t>(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
}

// The header's text runs to its first NUL, so the NUL must follow the text at once.
bool HasOrbicaHeader(CInputFile& file)
{
    char header[kOrbicaHeaderSize];
    if (file.Read(header, sizeof header) != sizeof header) return false;
    const std::string_view bytes(header, sizeof header);
    return bytes.substr(0, bytes.find('\0')) == kOrbicaHeaderText;
}

}  // namespace

std::optional<uint32_t> CountToSend(CInputFile& file, FileKind kind, std::string_view path)
{
    const uint64_t length = file.GetLength();
    switch (kind) {
    case CommonFile:
        return ClampCount(length);
    case OrbicaCanFile:
        if (!HasOrbicaHeader(file)) return std::nullopt;
        return ClampCount((length - kOrbicaHeaderSize) / kOrbicaRecordSize);
    case FrameTextFile: {
        if (path.find(".txt") == std::string_view::npos) return std::nullopt;
        std::string title;
        if (!file.ReadLine(title)) return 0;
        const uint64_t titleBytes = title.size() + 1;
        return ClampCount(length > titleBytes ? length - titleBytes : 0);
    }
    }
    return std::nullopt;
}
