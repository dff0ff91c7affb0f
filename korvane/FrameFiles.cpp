#include "FrameFiles.h"

#include "kit/codec.h"
#include "name_share/Helpers.h"

#include <cerrno>
#include <charconv>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

constexpr unsigned kColumnTitleIds[] = {61489, 61490, 61492, 61493, 61494, 61495, 61496, 61497};
constexpr unsigned kTextFileTitleId = 61508;
constexpr std::size_t kFlushSize = 1 << 20;
constexpr std::size_t kFieldWidth = 10;
// What precedes each of the columns 1 to 7 in a line; the row number comes first.
constexpr std::string_view kCsvSeparators[kColumnCount - 1] = {",", ",", ",", ",", ",", ",", ","};
constexpr std::string_view kTextSeparators[kColumnCount - 1] = {"\t\t", "   ", "          ", "  ",
                                                                 "  ",   "  ",  "       "};

// The line ends of a text-mode write: every LF becomes CR LF.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

FrameFileKind FrameFileKindOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    return extension == "csv" ? FrameFileKind::Csv : FrameFileKind::Text;
}

std::string FrameFileTitle(FrameFileKind kind)
{
    if (kind == FrameFileKind::Text) return kit::Utf8ToGbk(WithCrLf(name_share::LoadResString(kTextFileTitleId)));
    std::string title;
    for (unsigned id : kColumnTitleIds) {
        if (id != kColumnTitleIds[0]) title.push_back(',');
        title += name_share::LoadResString(id);
    }
    return kit::Utf8ToGbk(title) + "\r\n";
}

FrameFileWriter::FrameFileWriter(FrameFileKind kind, const FrameCellFormatter& formatter)
    : kind_(kind), formatter_(formatter)
{
    pending_.reserve(kFlushSize + 4096);
}

FrameFileWriter::~FrameFileWriter()
{
    if (fd_ >= 0) Finish();
}

bool FrameFileWriter::Create(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    path_ = path;
    return fd_ >= 0;
}

void FrameFileWriter::WriteRaw(const std::string& bytes)
{
    pending_ += bytes;
    if (pending_.size() >= kFlushSize) Flush();
}

void FrameFileWriter::WriteRow(int row, const _TM_OBJ& item)
{
    const std::string_view* separators = kind_ == FrameFileKind::Csv ? kCsvSeparators : kTextSeparators;
    char number[16];
    pending_.append(number, std::to_chars(number, number + sizeof number, row).ptr);
    for (int column = kColumnDirection; column < kColumnCount; ++column) {
        pending_ += separators[column - 1];
        if (column == kColumnTime || column == kColumnId)
            AppendPadded(column, item);
        else
            AppendCell(column, item);
    }
    pending_ += "\r\n";
    if (pending_.size() >= kFlushSize) Flush();
}

void FrameFileWriter::AppendCell(int column, const _TM_OBJ& item)
{
    formatter_.AppendCell(pending_, 0, column, item);
}

// The cell right-aligned in at least ten bytes.
void FrameFileWriter::AppendPadded(int column, const _TM_OBJ& item)
{
    cell_.clear();
    formatter_.AppendCell(cell_, 0, column, item);
    if (cell_.size() < kFieldWidth) pending_.append(kFieldWidth - cell_.size(), ' ');
    pending_ += cell_;
}

void FrameFileWriter::Flush()
{
    if (!failed_ && !WriteAll(fd_, pending_.data(), pending_.size())) failed_ = true;
    pending_.clear();
}

bool FrameFileWriter::Finish()
{
    if (fd_ < 0) return false;
    Flush();
    struct stat info {};
    const bool regular = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    if (failed_ && regular) ::unlink(path_.c_str());
    return !failed_;
}

bool WriteFrameFile(const std::string& path, CCycleBuffer<_TM_OBJ>& buffer, const FrameCellFormatter& formatter)
{
    const FrameFileKind kind = FrameFileKindOf(path);
    FrameFileWriter writer(kind, formatter);
    if (!writer.Create(path)) return false;
    writer.WriteRaw(FrameFileTitle(kind));
    CCycleBuffer<_TM_OBJ>::CAutoLockCritical lock(buffer);
    _TM_OBJ item;
    for (int row = 0; buffer.Get(item, row); ++row) writer.WriteRow(row, item);
    return writer.Finish();
}

}  // namespace korvane
