/*
 * Turns host text ids and traffic data into display strings in Chinese or English. GetText finds
 * an id's text in a fixed table, and the message builders and cell formatters either call it or
 * format numbers themselves. Each of them chooses Chinese only when language equals
 * kLanguageChinese and English for any other value. The cell functions return an empty string for
 * any column they do not fill.
 */
#include "HostTexts.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace morkett {
namespace {

struct TextPair {
    HostText id;
    const char* chinese;
    const char* english;
};

// GetText scans this table for an id, so order does not matter; an id with no entry gives an empty
// string.
constexpr std::array kTexts{
    TextPair{HostText::RecorderCaption, "实时保存", "Real-time recording"},
    TextPair{HostText::RecorderFile, "文件:", "File:"},
    TextPair{HostText::RecorderWritten, "已写入帧数:", "Frames written:"},
    TextPair{HostText::RecorderDropped, "丢弃帧数:", "Frames dropped:"},
    TextPair{HostText::RecordingFilter, "CAN数据文件(*.can)|*.can||", "CAN data files(*.can)|*.can||"},
    TextPair{HostText::OstrelCaption, "Ostrel 总线流量", "Ostrel bus traffic"},
    TextPair{HostText::Received, "接收帧数:", "Received:"},
    TextPair{HostText::Transmitted, "发送帧数:", "Transmitted:"},
    TextPair{HostText::PerSecond, "每秒:", "Per second:"},
    TextPair{HostText::BusLoad, "总线负载率:", "Bus load:"},
    TextPair{HostText::BitRate, "波特率:", "Bit rate:"},
    TextPair{HostText::LoadHistory, "最近60秒的总线负载率", "Bus load over the last 60 seconds"},
    TextPair{HostText::ColumnId, "帧ID", "ID"},
    TextPair{HostText::ColumnFormat, "帧格式", "Format"},
    TextPair{HostText::ColumnCount, "帧数", "Count"},
    TextPair{HostText::ColumnPerSecond, "帧数/秒", "Frames/s"},
    TextPair{HostText::ColumnData, "最后数据", "Last data"},
    TextPair{HostText::Standard, "标准帧", "Standard"},
    TextPair{HostText::Extended, "扩展帧", "Extended"},
    TextPair{HostText::Remote, "远程帧", "Remote"},
    TextPair{HostText::Untabled, "其他ID", "Other IDs"},
};

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

std::string DataText(const CanFrame& frame, int language)
{
    // A remote frame carries no data bytes, so its cell shows the word for remote instead.
    if (frame.isRemote) return GetText(HostText::Remote, language);
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two lowercase hex digits, with a space between bytes, and at most 8 bytes
    // are shown even if dataLen is larger. For example, bytes 0x1A 0x05 give "1a 05".
    for (int i = 0; i < std::min<int>(frame.dataLen, 8); ++i) {
        if (i > 0) text += ' ';
        text += kHexDigits[frame.data[i] >> 4];
        text += kHexDigits[frame.data[i] & 0xF];
    }
    return text;
}

}  // namespace

const char* GetText(HostText text, int language)
{
    for (const TextPair& pair : kTexts) {
        // Any language other than 4, including 9 or an unknown value, gets the English text.
        if (pair.id == text) return language == kLanguageChinese ? pair.chinese : pair.english;
    }
    return "";
}

std::string RecordingFailedText(const std::string& path, std::optional<uint64_t> framesSaved, bool fileKept,
                                const std::string& reason, int language)
{
    const bool chinese = language == kLanguageChinese;
    std::string text = chinese ? "写入文件 " + path + " 失败，实时保存已停止"
                               : "Writing to the file " + path + " failed; the recording has stopped";
    // There are three endings. A count says how many frames the file holds. Without a count,
    // fileKept decides whether to add that an existing file of the same name was left unchanged.
    // For example, 120 in English ends with " (120 frames written)."
    if (framesSaved) {
        const std::string frames = Number(*framesSaved);
        text += chinese ? "（已写入 " + frames + " 帧）。" : " (" + frames + " frames written).";
    } else if (fileKept) {
        text += chinese ? "，未保存任何帧；已有的同名文件保持不变。"
                        : " and none of its frames were saved. Any existing file of that name is kept unchanged.";
    } else {
        text += chinese ? "，未保存任何帧。" : " and none of its frames were saved.";
    }
    // The reason always follows on its own line.
    return text + "\n" + reason;
}

// Uses the same layout as RecordingFailedText: one sentence, then the reason on the next line.
std::string RecordingNotStartedText(const std::string& path, const std::string& reason, int language)
{
    const std::string text = language == kLanguageChinese
                                 ? "无法创建文件 " + path + "，实时保存未开始。"
                                 : "The file " + path + " cannot be created; the recording has not started.";
    return text + "\n" + reason;
}

std::string LoadText(const std::optional<double>& percent)
{
    // Without a value it shows a dash; otherwise it shows one decimal, for example 12.34 becomes
    // "12.3%".
    if (!percent) return "—";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", *percent);
    return text;
}

std::string BitRateText(uint32_t bitRate)
{
    if (bitRate == 0) return "—";
    char text[32];
    // Only whole multiples of 1000 use kbit/s: 500000 gives "500 kbit/s", while 83333 gives "83333
    // bit/s".
    if (bitRate % 1000 == 0) {
        std::snprintf(text, sizeof text, "%u kbit/s", bitRate / 1000);
    } else {
        std::snprintf(text, sizeof text, "%u bit/s", bitRate);
    }
    return text;
}

std::string IdentifierCell(const IdentifierRow& row, int column, int language)
{
    switch (column) {
    case kColumnId: {
        char text[16];
        // The id is zero-padded to eight hex digits, so 0x123 shows as "0x00000123".
        std::snprintf(text, sizeof text, "0x%08x", row.id);
        return text;
    }
    case kColumnFormat: return GetText(row.extended ? HostText::Extended : HostText::Standard, language);
    case kColumnCount: return Number(row.count);
    case kColumnPerSecond: return Number(row.perSecond);
    case kColumnData: return DataText(row.last, language);
    default: return {};
    }
}

std::string UntabledCell(uint64_t frames, int column, int language)
{
    // The untabled row fills only two columns: its label in the ID column and its frame total
    // under Count.
    switch (column) {
    case kColumnId: return GetText(HostText::Untabled, language);
    case kColumnCount: return Number(frames);
    default: return {};
    }
}

}  // namespace morkett
