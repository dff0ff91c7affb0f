// An export into part files of a fixed number of rows. The part that starts at row f of an
// export to "dir/bus.csv" is "dir/bus(f-l).csv", l = f + rows per part - 1; each part starts
// with its title line. Lines are written as the subclass formats them (GBK) and end with CR LF.
//
// Calling order: OpenNext once; for each row BeginRow, append the row's text, EndRow; Close.
// A failure (a part that does not open, a write or a close that fails) stops the export: from
// then on no row is written, EndRow and Close say so, and GetFileName names the failed part. A
// part whose name cannot be saved (too long for the system) fails as it is opened.
// Each part is written beside the file of its name and replaces it only once whole
// (kit::FileWriter): a file under the failed part's name stays as it was, the parts before it
// are whole. One thread.
#pragma once

#include "kit/file_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

class CPartFileExport {
public:
    enum OpenResult : uint8_t { kOpened = 0, kNoPath = 1, kNotOpened = 2 };

    virtual ~CPartFileExport();
    CPartFileExport(const CPartFileExport&) = delete;
    CPartFileExport& operator=(const CPartFileExport&) = delete;

    // Opens the part that begins at the current row and writes its title line; an open part is
    // closed first.
    uint8_t OpenNext();
    // Closes the open part and sets the row count back to 0; false when the export failed.
    bool Close();
    // The part that OpenNext opened, or tried to open, last.
    std::string GetFileName() const { return partPath_; }
    // Whether a file was under that part's name when it was opened, which a failure leaves as it
    // was.
    bool PartReplacesExisting() const { return file_.ReplacesExisting(); }
    // The part that begins at firstRow: the extension is cut at the last "." of the file name
    // (never of a folder) and replaced by "(first-last)" and the exporter's extension.
    std::string BuildPartName(int64_t firstRow) const;

protected:
    // extension with its dot.
    CPartFileExport(std::string extension, int32_t rowsPerPart, std::string path);

    // The title line, without its line end.
    virtual void AppendHeader(std::string& line) const = 0;

    // The empty line of the next row; nullptr when no part is open (the row is dropped).
    std::string* BeginRow();
    // Writes the row begun by BeginRow with its line end, counts it and opens the next part
    // when this one is full. False when the export failed.
    bool EndRow();
    // Rows written so far over all parts; the number of the row being written.
    int64_t RowCount() const { return rowCount_; }

private:
    void WriteHeader();
    void WriteLine();
    void CloseFile();

    std::string extension_;
    std::string path_;
    std::string partPath_;
    kit::FileWriter file_;
    int64_t rowCount_ = 0;
    int32_t rowsPerPart_;
    bool failed_ = false;
    std::string line_;
};
