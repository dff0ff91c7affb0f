/*
 * Turns the send dialogs' field texts into CAN frames and a SendRequest, and writes the normalised
 * texts back. Each text is read with ReadHex, ReadDecimal or ReadDataBytes; NormaliseIdentifier
 * and SetFrameData build the frame; HexWord or FormatDataBytes then rewrite the text from that
 * frame. BuildBaseRequest makes one frame, while CollectRows makes one per ticked row and also
 * stores every row into the send list.
 */
#include "SendFields.h"

#include "HexText.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace send_fields {
namespace {

std::string_view TrimWhiteSpace(std::string_view text)
{
    constexpr std::string_view whiteSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) return {};
    // find_last_not_of cannot fail here, since a non-blank was already found; e.g. "  1 2 " gives
    // "1 2".
    return text.substr(first, text.find_last_not_of(whiteSpace) - first + 1);
}

// The pieces between single blanks, at most kMaxDataPieces; none for an empty text.
std::vector<std::string> SplitDataPieces(const std::string& text)
{
    const std::string_view trimmed = TrimWhiteSpace(text);
    std::vector<std::string> pieces;
    if (trimmed.empty()) return pieces;
    std::size_t start = 0;
    while (static_cast<int>(pieces.size()) < kMaxDataPieces) {
        const std::size_t blank = trimmed.find(' ', start);
        // When no blank remains, blank is npos and substr takes the rest. Two adjacent blanks
        // yield an empty piece, which reads as 0, and pieces past the eighth are dropped.
        pieces.emplace_back(trimmed.substr(start, blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return pieces;
}

uint8_t ReadByte(const std::string& piece, bool hex)
{
    // Only the low eight bits are kept: hex "1FF" gives 0xFF, and decimal "-1" gives 255.
    return static_cast<uint8_t>(hex ? ReadHex(piece) : static_cast<uint32_t>(ReadDecimal(piece)));
}

}  // namespace

uint32_t ReadHex(const std::string& text)
{
    // strtoull reads into 64 bits and the cast keeps the low 32, so the hex text "123456789" gives
    // 0x23456789.
    return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 16));
}

int ReadDecimal(const std::string& text)
{
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

uint32_t NormaliseIdentifier(uint32_t value, bool extended, int showIdFmt, bool& outOfRange)
{
    // No range check is made in the register layout; e.g. standard 0x1234 becomes 0x1220.
    if (showIdFmt == 1) return value & (extended ? kExtendedRegisterMask : kStandardRegisterMask);
    const uint32_t limit = extended ? kExtendedIdLimit : kStandardIdLimit;
    // The limits are all-ones masks, so the AND equals truncation: standard 0x800 sets outOfRange
    // and gives 0. The flag is only ever set here, never cleared.
    if (value > limit) outOfRange = true;
    return value & limit;
}

std::vector<uint8_t> ReadDataBytes(const std::string& text, bool hex)
{
    std::vector<uint8_t> bytes;
    for (const std::string& piece : SplitDataPieces(text)) bytes.push_back(ReadByte(piece, hex));
    return bytes;
}

std::string FormatDataBytes(const uint8_t* bytes, int count, bool hex)
{
    std::string text;
    char piece[8];
    for (int i = 0; i < count; ++i) {
        std::snprintf(piece, sizeof piece, hex ? "%02X " : "%d ", bytes[i]);
        text += piece;
    }
    return text;
}

std::string ConvertDataText(const std::string& text, bool toHex)
{
    const std::vector<uint8_t> bytes = ReadDataBytes(text, !toHex);
    return FormatDataBytes(bytes.data(), static_cast<int>(bytes.size()), toHex);
}

void SetFrameData(CanFrame& frame, const std::vector<uint8_t>& bytes)
{
    // Zeroing first leaves every byte beyond bytes.size() at 0.
    std::fill(std::begin(frame.data), std::end(frame.data), uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), frame.data);
    frame.dataLen = static_cast<uint8_t>(bytes.size());
}

CanFrame StartFrame(int sendMode)
{
    CanFrame frame{};
    frame.hasTimestamp = 1;
    frame.sendType = static_cast<uint8_t>(sendMode);
    return frame;
}

int ReadCountField(std::string& text)
{
    const int count = ReadDecimal(text);
    // Writing back the parsed value shows what was used: "12abc" becomes "12".
    text = std::to_string(count);
    return count;
}

int ReadPauseField(std::string& text)
{
    const int pause = std::max(ReadDecimal(text), 0);
    text = std::to_string(pause);
    return pause;
}

bool BuildBaseRequest(BaseFields& fields, int showIdFmt, SendRequest& request)
{
    request.frames.clear();
    CanFrame frame = StartFrame(fields.sendMode);
    frame.isExtended = static_cast<uint8_t>(fields.frameType);
    frame.isRemote = static_cast<uint8_t>(fields.frameFormat);

    bool outOfRange = false;
    frame.id = NormaliseIdentifier(ReadHex(fields.idText), frame.isExtended != 0, showIdFmt, outOfRange);
    // The field is rewritten from the normalised identifier, so a cut or masked value shows in the
    // dialog.
    fields.idText = korvane::HexWord(frame.id);

    SetFrameData(frame, ReadDataBytes(fields.dataText, true));
    fields.dataText = FormatDataBytes(frame.data, frame.dataLen, true);
    request.frames.push_back(frame);

    request.framesPerSend = 1;
    if (fields.grouping == 1) {
        // At least one copy is sent: "0" or an empty text gives 1.
        request.framesPerSend = std::max(ReadDecimal(fields.framesPerSendText), 1);
        fields.framesPerSendText = std::to_string(request.framesPerSend);
    }
    request.idIncrement = fields.increment ? 1 : 0;
    request.count = ReadCountField(fields.countText);
    request.interval = ReadPauseField(fields.intervalText);
    request.frameInterval = 0;
    return outOfRange;
}

SendRow RowFromEntry(int enabled, const CanFrame& frame)
{
    SendRow row;
    row.enabled = enabled ? TRUE : FALSE;
    row.isExtended = frame.isExtended;
    row.isRemote = frame.isRemote;
    row.idText = korvane::HexWord(frame.id);
    // dataLen's low four bits, capped at eight, bound the bytes shown.
    row.dataText = FormatDataBytes(frame.data, std::min(frame.dataLen & 0x0F, kMaxDataPieces), true);
    return row;
}

bool CollectRows(std::vector<SendRow>& rows, AdvancedFields& fields, int showIdFmt, SendList& sendList,
                 SendRequest& request)
{
    request.frames.clear();
    bool outOfRange = false;
    const CanFrame start = StartFrame(fields.sendMode);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SendRow& row = rows[i];
        CanFrame frame = start;
        frame.isExtended = static_cast<uint8_t>(row.isExtended);
        frame.isRemote = static_cast<uint8_t>(row.isRemote);
        // One outOfRange flag is shared by all rows, so a single warning covers any row above its
        // range.
        frame.id = NormaliseIdentifier(ReadHex(row.idText), frame.isExtended != 0, showIdFmt, outOfRange);
        row.idText = korvane::HexWord(frame.id);
        SetFrameData(frame, ReadDataBytes(row.dataText, fields.hex));
        row.dataText = FormatDataBytes(frame.data, frame.dataLen, fields.hex);
        // Unticked rows are still normalised and stored in the send list, but only ticked rows
        // enter the request; rows beyond the send list's size reach only the request.
        if (row.enabled) request.frames.push_back(frame);
        if (i < sendList.size()) sendList[i] = SendListEntry{row.enabled ? 1 : 0, frame};
    }
    request.framesPerSend = 1;
    request.idIncrement = 0;
    request.count = ReadCountField(fields.countText);
    request.interval = ReadPauseField(fields.intervalText);
    request.frameInterval = ReadPauseField(fields.frameIntervalText);
    return outOfRange;
}

}  // namespace send_fields
