// Files written once from start to end: frame lists, exports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// Writes all of bytes to fd, again after an interruption; false, with errno set, when the file
// takes no more (a full disk, a file-size limit).
bool WriteAll(int fd, std::string_view bytes);

// Writes one file through a buffer of about a megabyte. A write that fails is remembered and
// ends the writing; Close then removes the file when it is a regular one, so that no cut-off
// file is left under a name that promises it whole (a device or a pipe stays). One thread.
class FileWriter {
public:
    FileWriter();
    // Closes as Close does.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Creates path, or empties it when it exists; false when it cannot be created. The file
    // written before must be closed first.
    bool Create(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // The bytes waiting to be written: append to them, then call Written.
    std::string& Pending() { return pending_; }
    // Writes the pending bytes once they fill the buffer.
    void Written();
    // Whether a write failed; later bytes are dropped.
    bool Failed() const { return failed_; }
    // Writes what is pending and closes the file; false when a write or the close failed.
    // Nothing happens, and the result is true, when no file is open.
    bool Close();
    // Whether the last Close removed its file.
    bool Removed() const { return removed_; }

private:
    void Flush();

    std::string path_;
    std::string pending_;
    int fd_ = -1;
    bool failed_ = false;
    bool removed_ = false;
};

}  // namespace kit
