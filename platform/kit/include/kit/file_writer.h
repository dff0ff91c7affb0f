// Saving a file whole or not at all: settings files, frame lists, exports, recordings.
//
// A save writes the new content beside the file under a temporary name and puts it in the file's
// place (a rename) only once it is complete and on the disk; a save that fails leaves the file as
// it was, and no file under the name when there was none. A name that cannot be saved (empty, too
// long for the system, a folder on the way that is missing or may not be searched, a pipe that
// nobody reads) fails at the start, before anything is written. The temporary name is the file's
// name hidden and marked: "." + name + "." + six letters or digits + ".saving", a name nobody gives
// a file of their own. Where that would pass the system's limit on a name, the name in it is a
// prefix cut between UTF-8 characters, "~" and sixteen hex digits of a hash of the whole name,
// which still stands for that one file. A save holds a lock on its temporary file; a temporary file
// of that form that nobody holds was left by a save that was killed, and the next save of the same
// file that succeeds removes it. No other file beside the saved one is ever touched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The file that path names: symbolic links followed, also to a file that does not exist yet.
// Nothing, with errno ELOOP, for links that never end.
std::optional<std::string> FollowLinks(std::string path);

// Writes all of bytes to fd, again after an interruption. A pipe or device that takes the bytes
// slowly is waited for, until NoteProcessEnding. The bytes written: fewer, with errno set, when
// the file takes no more (a full disk, a file-size limit, a pipe whose reader has gone: EPIPE,
// as SIGPIPE must be ignored) or the wait was given up (EINTR).
std::size_t WriteAll(int fd, std::string_view bytes);

// The process is ending (a termination signal came, the display went away): from now on a write
// to a pipe or device that takes nothing for two seconds gives up instead of waiting for ever,
// while one whose reader goes on reading still ends. Async-signal-safe.
void NoteProcessEnding();

// How a save ended, for what its message says: one that failed keeps a file that was under the
// name as it was.
enum class SaveResult { Saved, Failed, FailedFileKept };

// The new content of one file, from Open to Commit or Discard. One thread.
class FileReplacement {
public:
    FileReplacement() = default;
    // Discards a content not committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts the new content of the file that path names, symbolic links followed: its temporary
    // file is created beside it. A device or a pipe under the name is opened itself, its writes go
    // straight to it. False, with errno, when nothing opens: an empty
    // name (ENOENT), a name too long for the system (ENAMETOOLONG), a folder on the way that is
    // missing, may not be searched or is a file, links that loop, a folder under the name
    // (EISDIR), a pipe that nobody reads (ENXIO, at once), a file this process may not write
    // (EACCES), a folder where no file can be created. Nothing is created then.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Where the content is written, with WriteAll: a device's or pipe's descriptor does not block.
    int Descriptor() const { return fd_; }
    // Whether a file was under the name at Open, also at one that failed: Commit replaces it, a
    // save that fails leaves it as it was.
    bool ReplacesExisting() const { return existed_; }
    // What a save of this content that fails comes to, for its message: FailedFileKept where a
    // file was under the name at Open.
    SaveResult FailedSaveResult() const { return existed_ ? SaveResult::FailedFileKept : SaveResult::Failed; }
    // Puts the content on the disk and in the file's place, with the permissions of the file it
    // replaces; then removes what killed saves of the file left. False, with errno, when that
    // fails: the file stays as it was and the content is dropped.
    bool Commit();
    // Drops the content; the file stays as it was.
    void Discard();

private:
    // Opens the device or pipe under the name for writing.
    bool OpenInPlace();

    std::string target_;
    std::string temporary_;  // empty when writing straight to a device or a pipe
    int fd_ = -1;
    bool existed_ = false;
    mode_t mode_ = 0;
};

// Replaces the file at path with content, as a FileReplacement does; a failure ends as its
// FailedSaveResult says, errno says why.
SaveResult ReplaceFileAtomically(const std::string& path, std::string_view content);

// Writes one file through a buffer of about a megabyte, as a FileReplacement: a write that fails
// is remembered and ends the writing, and Close then drops the new content, so that the file
// keeps what it held before. One thread.
class FileWriter {
public:
    FileWriter();
    // Closes as Close does.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Starts the new content of path; false when it cannot be opened. The file written before
    // must be closed first.
    bool Create(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // Whether a file was under the name at Create, as FileReplacement::ReplacesExisting says.
    bool ReplacesExisting() const { return file_.ReplacesExisting(); }
    // How a save of this file ends when it fails, as FileReplacement::FailedSaveResult says.
    SaveResult FailedSaveResult() const { return file_.FailedSaveResult(); }
    // The bytes waiting to be written: append to them, then call Written.
    std::string& Pending() { return pending_; }
    // Writes the pending bytes once they fill the buffer.
    void Written();
    // Whether a write failed; later bytes are dropped.
    bool Failed() const { return failed_; }
    // Writes what is pending and puts the file in place; false, the old file kept, when a write
    // or that failed. Nothing happens, and the result is true, when no file is open.
    bool Close();

private:
    void Flush();

    FileReplacement file_;
    std::string pending_;
    bool failed_ = false;
};

}  // namespace kit
