// The texts of the host's own windows, in Chinese and English, and the cell texts of the
// traffic window. The host shows Chinese until CI_SetLanguage gives another language than 4.
#pragma once

#include "TrafficStats.h"

#include <optional>
#include <string>

namespace morkett {

inline constexpr int kLanguageChinese = 4;
inline constexpr int kLanguageEnglish = 9;

enum class HostText {
    RecorderCaption,
    RecorderFile,
    RecorderWritten,
    RecorderDropped,
    RecordingFilter,      // the save dialog's filter string
    OstrelCaption,
    Received,
    Transmitted,
    PerSecond,
    BusLoad,
    BitRate,
    LoadHistory,
    ColumnId,
    ColumnFormat,
    ColumnCount,
    ColumnPerSecond,
    ColumnData,
    Standard,
    Extended,
    Remote,
    Untabled,             // the row of identifiers beyond the table's bound
};

const char* GetText(HostText text, int language);

// The message of a recording that a failure stopped: framesSaved are the frames the file holds,
// none when the recording was dropped; fileKept, then, whether a file of the name was there and
// stays as it was.
std::string RecordingFailedText(const std::string& path, std::optional<uint64_t> framesSaved, bool fileKept,
                                const std::string& reason, int language);

// The message of a recording that did not start because its file cannot be created.
std::string RecordingNotStartedText(const std::string& path, const std::string& reason, int language);

// "—" while there is no load (bit rate 0), else one decimal and "%".
std::string LoadText(const std::optional<double>& percent);
// "500 kbit/s"; "—" for 0.
std::string BitRateText(uint32_t bitRate);

// The traffic window's identifier table.
enum TrafficColumn { kColumnId, kColumnFormat, kColumnCount, kColumnPerSecond, kColumnData, kTrafficColumns };
std::string IdentifierCell(const IdentifierRow& row, int column, int language);
// The last row, shown while identifiers found the table full.
std::string UntabledCell(uint64_t frames, int column, int language);

}  // namespace morkett
