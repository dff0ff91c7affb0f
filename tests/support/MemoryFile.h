// A file in memory that a path opens, for fuzz targets whose code under test reads a file:
// rewriting a file on disk for every input costs more than the reading under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("korvane-fuzz-input", 0)) {}
    ~MemoryFile()
    {
        if (fd_ >= 0) close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the content; false when that fails.
    bool write(const uint8_t* data, std::size_t size) const
    {
        return fd_ >= 0 && ftruncate(fd_, 0) == 0 && pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size);
    }

    // Opening this path opens the file, at its start.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace testsupport
