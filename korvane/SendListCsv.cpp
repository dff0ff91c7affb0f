/*
 * Writes and reads the advanced send dialog's send list as CSV text. Format puts the GBK title
 * line before one comma-separated line per table row and turns every line feed into CR LF. Read
 * skips everything up to the first line feed, splits the rest into lines and fields and writes
 * each line with five or more fields into the send list at the same index. WriteFile and ReadFile
 * move the bytes to and from disk unchanged.
 */
#include "SendListCsv.h"

#include "kit/codec.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace send_list_csv {
namespace {

constexpr int kFieldsPerLine = 5;

// Text-mode output: every line feed becomes CR LF.
std::string WithCrLf(std::string_view text)
{
    std::string out;
    // Reserves one extra byte per 16 input bytes for the inserted CRs, so short lines may still
    // grow the string once or twice.
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string FormatRow(const send_fields::SendRow& row, bool hex)
{
    // The file always holds hexadecimal data, so a decimal table (hex false) has its data text
    // converted before it is written.
    const std::string dataText = hex ? row.dataText : send_fields::ConvertDataText(row.dataText, true);
    char head[64];
    // %10s right-aligns the identifier in ten characters, so "123" becomes seven spaces and then
    // "123".
    std::snprintf(head, sizeof head, "%d,%u,%u,%10s,", row.enabled, row.isExtended, row.isRemote,
                  row.idText.c_str());
    return head + dataText + "\n";
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator)
{
    // Always returns at least one piece: "a,b," gives "a", "b" and "", and empty text gives one
    // empty piece.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

std::string TitleLine(const ColumnTitles& titles)
{
    return "EnSend," + titles[0] + "," + titles[1] + "," + titles[2] + "," + titles[3] + "\n";
}

std::string Format(const ColumnTitles& titles, const std::vector<send_fields::SendRow>& rows, bool hex)
{
    // Only the title line goes through the GBK conversion; the row text is appended as it comes
    // from the table.
    std::string text = kit::Utf8ToGbk(TitleLine(titles));
    for (const send_fields::SendRow& row : rows) text += FormatRow(row, hex);
    return WithCrLf(text);
}

int Read(std::string_view file, int sendMode, send_fields::SendList& sendList)
{
    const std::size_t titleEnd = file.find('\n');
    if (titleEnd == std::string_view::npos) return 0;
    // A file "T\r\n1,0,0,       123,11 22\r\n" leaves two pieces after the title, the row (still
    // ending in '\r') and "", and the empty last piece is dropped below.
    std::vector<std::string_view> lines = SplitAt(file.substr(titleEnd + 1), '\n');
    lines.pop_back();  // the piece after the last line feed is not a row
    // Lines past the send list's size are ignored, and a line with too few fields still counts in
    // the returned number.
    const int rows = static_cast<int>(std::min(lines.size(), sendList.size()));
    for (int j = 0; j < rows; ++j) {
        const std::vector<std::string_view> fields = SplitAt(lines[static_cast<std::size_t>(j)], ',');
        if (static_cast<int>(fields.size()) < kFieldsPerLine) continue;
        CanFrame frame = send_fields::StartFrame(sendMode);
        frame.isExtended = static_cast<uint8_t>(send_fields::ReadDecimal(std::string(fields[1])));
        frame.isRemote = static_cast<uint8_t>(send_fields::ReadDecimal(std::string(fields[2])));
        frame.id = send_fields::ReadHex(std::string(fields[3]));
        send_fields::SetFrameData(frame, send_fields::ReadDataBytes(std::string(fields[4]), true));
        // Only a first field of exactly "0" unticks the entry; any other text ticks it.
        sendList[static_cast<std::size_t>(j)] = SendListEntry{fields[0] == "0" ? 0 : 1, frame};
    }
    return rows;
}

kit::SaveResult WriteFile(const std::string& path, std::string_view bytes)
{
    return kit::ReplaceFileAtomically(path, bytes);
}

std::optional<std::string> ReadFile(const std::string& path)
{
    // Binary mode keeps the CR LF line ends, which Read's split then leaves on each line's last
    // field.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace send_list_csv
