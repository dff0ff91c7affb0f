/*
 * Turns error records into CSV rows. Each field is converted from UTF-8 to GBK and followed by a
 * comma. The eight titles line up with the eight fields of AppendRow.
 */
#include "DataExportAs.h"

#include "kit/codec.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<std::string_view, 8> kTitles = {
    "时间", "错误码", "消极错误代码类型", "消极错误属性", "消极错误段表示", "REC", "TEC", "仲裁错误段表示"};

void AppendField(std::string& line, std::string_view utf8)
{
    line += kit::Utf8ToGbk(utf8);
    line += ',';
}

}  // namespace

bool IDataExportAs::WriteRow(const CErrorInfo& record)
{
    // A null row from BeginRow means the part file could not take it, and the export reports
    // failure.
    std::string* line = BeginRow();
    if (!line) return false;
    // AppendRow reads the texts through getters that format and cache, so it needs a record it may
    // change.
    CErrorInfo copy = record;
    AppendRow(*line, copy);
    return EndRow();
}

CDataExportAsCsv::CDataExportAsCsv(std::string path) : IDataExportAs(".csv", kRowsPerPart, std::move(path)) {}

void CDataExportAsCsv::AppendHeader(std::string& line) const
{
    for (const std::string_view title : kTitles) AppendField(line, title);
}

void CDataExportAsCsv::AppendRow(std::string& line, CErrorInfo& record) const
{
    AppendField(line, record.GetTimeText());
    AppendField(line, record.GetErrorCodeText());
    AppendField(line, record.GetErrorTypeText());
    AppendField(line, record.GetDirectionText());
    AppendField(line, record.GetSegmentText());
    line += std::to_string(record.rxErrors) + ',';
    line += std::to_string(record.txErrors) + ',';
    line += kit::Utf8ToGbk(record.GetArbitrationLostText());
}
