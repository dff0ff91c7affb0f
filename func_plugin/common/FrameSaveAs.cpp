/*
 * Formats frame records into comma-separated or right-aligned text rows for the part-file export.
 * AppendField writes one column for either form, using texts converted to GBK once on first use.
 * The two classes add separators or padding around it. WriteRow ties a row to the base's BeginRow
 * and EndRow, so an export with no open part or a failure writes nothing. NewFrameSaveAs picks the
 * form from the path's extension.
 */
#include "FrameSaveAs.h"

#include "FileExtension.h"
#include "FrameData.h"
#include "FrameFields.h"
#include "kit/codec.h"

#include <array>
#include <string_view>

namespace {

// This order is the column order of both forms, and kColumnCount sizes the title and width tables.
enum ExportColumn { kRow, kDirection, kTime, kName, kId, kSource, kDestination, kFormat, kType, kLength, kData, kColumnCount };

constexpr std::array<std::string_view, kColumnCount> kTitles = {
    "序号", "传输方向", "时间标识", "消息名", "ID(H)", "源地址(H)", "目的地址(H)", "帧格式", "帧类型", "数据长度", "数据(H)"};
// The trailing spaces make this title, right-aligned in the data width, sit further left than the
// bare title would.
constexpr std::string_view kTextDataTitle = "数据(H)               ";
// Widths count GBK bytes. The data entry is used only for the header; rows take their data width
// from TextWidth.
constexpr std::array<size_t, kColumnCount> kTextWidths = {10, 10, 15, 30, 10, 15, 15, 10, 10, 10, 27};

enum class Form { Csv, Text };

// The fixed texts of both forms in GBK.
struct ExportTexts {
    std::array<std::string, kColumnCount> titles;
    std::string textDataTitle;
    std::string send;
    std::string receive;
    std::string none;
    std::string extended;
    std::string standard;
    std::string remote;
    std::string data;
};

const ExportTexts& Texts()
{
    // A function-local static, so the conversion runs once, on the first call, with initialisation
    // the language makes thread-safe.
    static const ExportTexts texts = [] {
        ExportTexts gbk;
        for (size_t i = 0; i < kTitles.size(); ++i) gbk.titles[i] = kit::Utf8ToGbk(kTitles[i]);
        gbk.textDataTitle = kit::Utf8ToGbk(kTextDataTitle);
        gbk.send = kit::Utf8ToGbk("发送");
        gbk.receive = kit::Utf8ToGbk("接收");
        gbk.none = kit::Utf8ToGbk("无");
        gbk.extended = kit::Utf8ToGbk("扩展帧");
        gbk.standard = kit::Utf8ToGbk("标准帧");
        gbk.remote = kit::Utf8ToGbk("远程帧");
        gbk.data = kit::Utf8ToGbk("数据帧");
        return gbk;
    }();
    return texts;
}

void AppendCsvText(std::string& out, std::string_view text)
{
    // Text without a comma, double quote, CR or LF is copied as it is. Otherwise it is quoted with
    // its quotes doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendRightAligned(std::string& out, std::string_view text, size_t width)
{
    // Text longer than the width is not cut: it overflows and pushes the later columns right.
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

void AppendField(std::string& out, int column, int64_t row, const CFrameData& record, Form form)
{
    const ExportTexts& texts = Texts();
    const CanFrame& frame = record.frame;
    switch (column) {
    case kRow: frame_fields::AppendDecimal(out, row); break;
    // Any nonzero direction reads as send.
    case kDirection: out += record.direction != 0 ? texts.send : texts.receive; break;
    case kTime:
        // Sent frames and frames without a timestamp get the none text in place of a time.
        if (record.direction != 0 || !frame.hasTimestamp)
            out += texts.none;
        else
            frame_fields::AppendSeconds(out, frame.timestamp);
        break;
    case kName:
        if (form == Form::Csv)
            AppendCsvText(out, kit::Utf8ToGbk(record.name));
        else
            out += kit::Utf8ToGbk(record.name);
        break;
    case kId:
        // The comma-separated form passes 8 to AppendHex and adds " H"; the text form passes 1.
        if (form == Form::Csv) {
            frame_fields::AppendHex(out, frame.id, 8);
            out += " H";
        } else {
            frame_fields::AppendHex(out, frame.id, 1);
        }
        break;
    case kSource: frame_fields::AppendSourceAddress(out, frame); break;
    case kDestination: frame_fields::AppendDestinationAddress(out, frame); break;
    case kFormat: out += frame.isExtended ? texts.extended : texts.standard; break;
    case kType: out += frame.isRemote ? texts.remote : texts.data; break;
    case kLength: frame_fields::AppendDecimal(out, frame.dataLen); break;
    case kData:
        // Remote frames leave the data column empty.
        if (!frame.isRemote) frame_fields::AppendDataBytes(out, frame);
        break;
    default: break;
    }
}

// The data column is as wide as the frame's data and three bytes more.
size_t TextWidth(int column, const CanFrame& frame)
{
    if (column != kData) return kTextWidths[column];
    // Worked example: 8 data bytes give 3 * 8 + 3 = 27, and a remote frame gives 3.
    const int shown = frame.isRemote ? 0 : frame_fields::DataByteCount(frame);
    return 3 * static_cast<size_t>(shown) + 3;
}

}  // namespace

bool IFrameSaveAs::WriteRow(const CFrameData& record)
{
    std::string* line = BeginRow();
    // BeginRow gives null when no part is open or the export has failed, and then nothing is
    // counted.
    if (!line) return false;
    AppendRow(*line, record);
    return EndRow();
}

CFrameSaveAsCsv::CFrameSaveAsCsv(std::string path) : IFrameSaveAs(".csv", kRowsPerPart, std::move(path)) {}

// Each title is followed by a comma, the last one too, matching the rows.
void CFrameSaveAsCsv::AppendHeader(std::string& line) const
{
    for (const std::string& title : Texts().titles) {
        line += title;
        line += ',';
    }
}

void CFrameSaveAsCsv::AppendRow(std::string& line, const CFrameData& record) const
{
    for (int column = kRow; column < kColumnCount; ++column) {
        // The row column is filled from the base's RowCount().
        AppendField(line, column, RowCount(), record, Form::Csv);
        line += ',';
    }
}

CFrameSaveAsTxt::CFrameSaveAsTxt(std::string path) : IFrameSaveAs(".txt", kRowsPerPart, std::move(path)) {}

void CFrameSaveAsTxt::AppendHeader(std::string& line) const
{
    const ExportTexts& texts = Texts();
    // The data column's title is the padded one, not the plain title in the table.
    for (int column = kRow; column < kData; ++column) AppendRightAligned(line, texts.titles[column], kTextWidths[column]);
    AppendRightAligned(line, texts.textDataTitle, kTextWidths[kData]);
}

void CFrameSaveAsTxt::AppendRow(std::string& line, const CFrameData& record) const
{
    std::string cell;
    for (int column = kRow; column < kColumnCount; ++column) {
        cell.clear();
        AppendField(cell, column, RowCount(), record, Form::Text);
        // Each cell is built alone first so its length is known before it is padded.
        AppendRightAligned(line, cell, TextWidth(column, record.frame));
    }
}

std::unique_ptr<IFrameSaveAs> NewFrameSaveAs(const std::string& path)
{
    // Only ".txt" as the lower-cased extension selects text. A name with no extension, or any
    // other extension, gets comma-separated.
    if (LowerCaseExtension(path) == ".txt") return std::make_unique<CFrameSaveAsTxt>(path);
    return std::make_unique<CFrameSaveAsCsv>(path);
}
