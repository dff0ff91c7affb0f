#include "kit/file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {
namespace {

constexpr std::size_t kFlushSize = std::size_t{1} << 20;

}  // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

FileWriter::FileWriter()
{
    pending_.reserve(kFlushSize + 4096);
}

FileWriter::~FileWriter()
{
    Close();
}

bool FileWriter::Create(const std::string& path)
{
    path_ = path;
    failed_ = false;
    removed_ = false;
    pending_.clear();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

void FileWriter::Written()
{
    if (pending_.size() >= kFlushSize) Flush();
}

void FileWriter::Flush()
{
    if (!failed_ && !WriteAll(fd_, pending_)) failed_ = true;
    pending_.clear();
}

bool FileWriter::Close()
{
    if (fd_ < 0) return true;
    Flush();
    struct stat info {};
    const bool regular = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    removed_ = failed_ && regular && ::unlink(path_.c_str()) == 0;
    return !failed_;
}

}  // namespace kit
