#include "kit/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kit {
namespace {

// A descriptor of path with blocking reads; -1 when it does not open or is no regular file.
int OpenRegularDescriptor(const std::string& path, struct stat* status)
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    if (status) *status = info;
    return fd;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path)
{
    const int fd = OpenRegularDescriptor(path, nullptr);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

bool ReadRegularFile(const std::string& path, std::string& bytes, struct stat* status)
{
    const int fd = OpenRegularDescriptor(path, status);
    if (fd < 0) return false;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace kit
