/*
 * Writes an export into part files named by their row ranges. OpenNext opens the next part and
 * writes its header; BeginRow and EndRow frame each line, and every rowsPerPart rows EndRow opens
 * the next part. Once failed_ is set, OpenNext, BeginRow and EndRow refuse further work, and Close
 * returns false.
 */
#include "PartFileExport.h"

#include <utility>

CPartFileExport::CPartFileExport(std::string extension, int32_t rowsPerPart, std::string path)
    : extension_(std::move(extension)), path_(std::move(path)), rowsPerPart_(rowsPerPart)
{
}

CPartFileExport::~CPartFileExport() = default;

std::string CPartFileExport::BuildPartName(int64_t firstRow) const
{
    // Worked example: path "out/log.csv" with 65536 rows per part and first row 0 gives
    // "out/log(0-65535)" plus the extension.
    const std::string suffix = "(" + std::to_string(firstRow) + "-" + std::to_string(firstRow + rowsPerPart_ - 1) + ")";
    const size_t slash = path_.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path_.rfind('.');
    // A dot found only in the folder part, or no dot at all, puts the suffix after the whole path.
    const size_t end = dot != std::string::npos && dot >= nameStart ? dot : path_.size();
    return path_.substr(0, end) + suffix + extension_;
}

uint8_t CPartFileExport::OpenNext()
{
    if (path_.empty()) return kNoPath;
    CloseFile();
    if (failed_) return kNotOpened;
    partPath_ = BuildPartName(rowCount_);
    // The line ends are written as CR LF explicitly.
    if (!file_.Create(partPath_)) {
        failed_ = true;
        return kNotOpened;
    }
    WriteHeader();
    return kOpened;
}

bool CPartFileExport::Close()
{
    // Resetting the count makes the next export start its part names from row 0.
    rowCount_ = 0;
    CloseFile();
    return !failed_;
}

std::string* CPartFileExport::BeginRow()
{
    if (!file_.IsOpen() || failed_) return nullptr;
    line_.clear();
    return &line_;
}

bool CPartFileExport::EndRow()
{
    WriteLine();
    ++rowCount_;
    if (failed_) return false;
    // Worked example: with 10000 rows per part, the 10000th row makes the count 10000, and the
    // part "(10000-19999)" is opened.
    return rowCount_ % rowsPerPart_ != 0 || OpenNext() == kOpened;
}

void CPartFileExport::WriteHeader()
{
    line_.clear();
    AppendHeader(line_);
    WriteLine();
}

void CPartFileExport::WriteLine()
{
    file_.Pending() += line_;
    file_.Pending() += "\r\n";
    file_.Written();
    if (file_.Failed()) failed_ = true;
}

void CPartFileExport::CloseFile()
{
    if (!file_.Close()) failed_ = true;
}
