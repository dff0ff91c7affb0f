/*
 * Saves the frame ring as a CSV or fixed-width text file. The kind comes from the path's
 * extension, and the title line is loaded in the current language and converted to GBK. Each row
 * is the row number followed by FrameCellFormatter cells, joined by the kind's separators and
 * appended to the writer's pending text. The writer must be created before anything is written,
 * and Finish closes it; a failed creation or close ends in the writer's failure result.
 */
#include "FrameFiles.h"

#include "kit/codec.h"
#include "name_share/Helpers.h"

#include <charconv>
#include <string_view>

namespace korvane {
namespace {

constexpr unsigned kColumnTitleIds[] = {61489, 61490, 61492, 61493, 61494, 61495, 61496, 61497};
constexpr unsigned kTextFileTitleId = 61508;
// Only the time and identifier cells are padded to this width, in GBK bytes.
constexpr std::size_t kFieldWidth = 10;
// What precedes each of the columns 1 to 7 in a line; the row number comes first.
constexpr std::string_view kCsvSeparators[kColumnCount - 1] = {",", ",", ",", ",", ",", ",", ","};
// Entry n-1 goes before column n, so the direction follows the row number after two tabs, and the
// data follows the length after seven spaces.
constexpr std::string_view kTextSeparators[kColumnCount - 1] = {"\t\t", "   ", "          ", "  ",
                                                                 "  ",   "  ",  "       "};

// The line ends of a text-mode write: every LF becomes CR LF.
std::string WithCrLf(const std::string& text)
{
    // A CR is put before each LF, so "a\nb" becomes "a\r\nb"; every other byte is copied as it is.
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

}  // namespace

FrameFileKind FrameFileKindOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // With no dot the whole path is compared, so a path of just "csv" gives Csv. The comparison is
    // case-sensitive, so "frames.CSV" gives Text.
    const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    return extension == "csv" ? FrameFileKind::Csv : FrameFileKind::Text;
}

std::string FrameFileTitle(FrameFileKind kind)
{
    // The text title is one resource string whose LFs get CRs before the GBK conversion. The CSV
    // title is the eight column titles joined by commas, with CR LF added after the conversion.
    if (kind == FrameFileKind::Text) return kit::Utf8ToGbk(WithCrLf(name_share::LoadResString(kTextFileTitleId)));
    std::string title;
    for (unsigned id : kColumnTitleIds) {
        // A comma goes before every title but the first; comparing ids works because the eight ids
        // all differ.
        if (id != kColumnTitleIds[0]) title.push_back(',');
        title += name_share::LoadResString(id);
    }
    return kit::Utf8ToGbk(title) + "\r\n";
}

FrameFileWriter::FrameFileWriter(FrameFileKind kind, const FrameCellFormatter& formatter)
    : kind_(kind), formatter_(formatter)
{
}

bool FrameFileWriter::Create(const std::string& path)
{
    return file_.Create(path);
}

void FrameFileWriter::WriteRaw(const std::string& bytes)
{
    // The title goes into the same pending text as the rows, and Written follows each addition, as
    // in WriteRow.
    file_.Pending() += bytes;
    file_.Written();
}

void FrameFileWriter::WriteRow(int row, const _TM_OBJ& item)
{
    const std::string_view* separators = kind_ == FrameFileKind::Csv ? kCsvSeparators : kTextSeparators;
    std::string& line = file_.Pending();
    char number[16];
    // to_chars writes the digits with no terminator, and ptr marks their end. Sixteen bytes hold
    // any int, such as "-2147483648" (11 bytes).
    line.append(number, std::to_chars(number, number + sizeof number, row).ptr);
    // The index column is the row number written above, so the cells start at the direction
    // column.
    for (int column = kColumnDirection; column < kColumnCount; ++column) {
        line += separators[column - 1];
        if (column == kColumnTime || column == kColumnId) AppendPadded(line, column, item);
        else formatter_.AppendCell(line, 0, column, item);
    }
    line += "\r\n";
    file_.Written();
}

// The cell right-aligned in at least ten bytes.
void FrameFileWriter::AppendPadded(std::string& line, int column, const _TM_OBJ& item)
{
    // cell_ is reused for each padded cell, so it is cleared first. For example, a two-byte cell
    // "1A" gets eight spaces in front; a cell of ten or more bytes is added without padding.
    cell_.clear();
    formatter_.AppendCell(cell_, 0, column, item);
    if (cell_.size() < kFieldWidth) line.append(kFieldWidth - cell_.size(), ' ');
    line += cell_;
}

bool FrameFileWriter::Finish()
{
    // Close is asked only of an open file.
    return file_.IsOpen() && file_.Close();
}

kit::SaveResult WriteFrameFile(const std::string& path, CCycleBuffer<_TM_OBJ>& buffer,
                               const FrameCellFormatter& formatter)
{
    const FrameFileKind kind = FrameFileKindOf(path);
    FrameFileWriter writer(kind, formatter);
    if (writer.Create(path)) {
        writer.WriteRaw(FrameFileTitle(kind));
        // The title is written before the lock is taken.
        CCycleBuffer<_TM_OBJ>::CAutoLockCritical lock(buffer);
        _TM_OBJ item;
        // Get returns false past the newest row, which ends the loop; an empty ring leaves a file
        // with only the title.
        for (int row = 0; buffer.Get(item, row); ++row) writer.WriteRow(row, item);
        if (writer.Finish()) return kit::SaveResult::Saved;
    }
    // Reached both when Create fails and when Finish fails.
    return writer.FailedSaveResult();
}

}  // namespace korvane
