// The two files a channel window saves its displayed frames to: FrameCsvFile and FrameTextFile.
// Both are GBK text with CR LF line ends; fixed widths count GBK bytes.
#pragma once

#include "CycleBuffer.h"
#include "FrameCellFormatter.h"
#include "TimedFrame.h"
#include "kit/file_writer.h"

#include <string>

namespace korvane {

enum class FrameFileKind { Csv, Text };

// Csv when the text after the path's last "." is exactly "csv", else Text.
FrameFileKind FrameFileKindOf(const std::string& path);

// The title line of the kind in the current language, in GBK with its CR LF.
std::string FrameFileTitle(FrameFileKind kind);

// Writes one frame file line by line, beside the file it replaces (kit::FileWriter). A write
// that fails (a full disk) is remembered, and Finish then drops what was written: the file under
// the name stays as it was.
class FrameFileWriter {
public:
    // formatter must hold GBK texts.
    FrameFileWriter(FrameFileKind kind, const FrameCellFormatter& formatter);
    FrameFileWriter(const FrameFileWriter&) = delete;
    FrameFileWriter& operator=(const FrameFileWriter&) = delete;

    // Starts the new file; false when it cannot be created.
    bool Create(const std::string& path);
    // How the save ends when it fails: a file that was under the name at Create is left as it was.
    kit::SaveResult FailedSaveResult() const { return file_.FailedSaveResult(); }
    // Appends bytes as they are (the title line).
    void WriteRaw(const std::string& bytes);
    void WriteRow(int row, const _TM_OBJ& item);
    // Writes what is pending and puts the file in place; false, the old file kept, when any
    // write failed.
    bool Finish();

private:
    void AppendPadded(std::string& line, int column, const _TM_OBJ& item);

    FrameFileKind kind_;
    const FrameCellFormatter& formatter_;
    kit::FileWriter file_;
    std::string cell_;
};

// Writes the title line and every frame of buffer, oldest first, into path, holding the ring's
// lock for the whole pass so that appends wait and no row is torn. formatter must hold GBK
// texts. A file that cannot be created fails before any row; a failure leaves a file under the
// name as it was.
kit::SaveResult WriteFrameFile(const std::string& path, CCycleBuffer<_TM_OBJ>& buffer,
                               const FrameCellFormatter& formatter);

}  // namespace korvane
