#include "kit/file_writer.h"

#include "kit/codec.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>

namespace kit {
namespace {

constexpr std::size_t kFlushSize = std::size_t{1} << 20;

constexpr std::string_view kTemporaryMark = ".saving";
constexpr std::size_t kRandomCharacters = 6;
constexpr std::string_view kLettersAndDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The longest stem that leaves room in a name for the dot before it and what follows it.
constexpr std::size_t kMaxStem = NAME_MAX - 1 - 1 - kRandomCharacters - kTemporaryMark.size();
// Ends the stem of a name too long to be kept whole, before the hash of the whole name.
constexpr char kShortenedMark = '~';
constexpr std::size_t kHashDigits = 16;
// Attempts at a temporary name nobody has taken.
constexpr int kNameAttempts = 100;
// Symbolic links followed from a name before it counts as a loop, as the system counts them.
constexpr int kMaxLinks = 40;
// How long a pipe or device may take nothing once the process is ending, and how often a wait for
// it looks whether the process is ending.
constexpr std::chrono::seconds kGiveUpWhenEnding{2};
constexpr std::chrono::milliseconds kEndingCheck{100};

// The folder of path with its final slash, empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomCharacters()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLettersAndDigits.size() - 1);
    std::string characters;
    for (std::size_t i = 0; i < kRandomCharacters; ++i) characters += kLettersAndDigits[pick(generator)];
    return characters;
}

// FNV-1a, fixed for good: a later run of the program must find what an earlier one left.
std::string HashDigits(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3;
    char digits[kHashDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// What stands for the file in its temporary names: the name itself while the temporary name fits
// the folder, else a prefix cut between characters, the mark and a hash of the whole name, so
// that names sharing a long prefix keep apart.
std::string TemporaryStem(std::string_view file)
{
    if (file.size() <= kMaxStem) return std::string(file);
    return std::string(Utf8Prefix(file, kMaxStem - sizeof kShortenedMark - kHashDigits)) + kShortenedMark +
           HashDigits(file);
}

bool IsTemporaryOf(std::string_view name, std::string_view stem)
{
    const std::size_t length = 1 + stem.size() + 1 + kRandomCharacters + kTemporaryMark.size();
    if (name.size() != length || name[0] != '.' || name.substr(1, stem.size()) != stem ||
        name[1 + stem.size()] != '.' || !name.ends_with(kTemporaryMark)) {
        return false;
    }
    return name.substr(2 + stem.size(), kRandomCharacters).find_first_not_of(kLettersAndDigits) ==
           std::string_view::npos;
}

// Creates a temporary file for a save of target, locked; -1 with errno when that fails.
int CreateTemporary(const std::string& target, std::string& temporary)
{
    const std::string hidden = FolderOf(target) + "." + TemporaryStem(NameOf(target)) + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = hidden + RandomCharacters() + std::string(kTemporaryMark);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // Without locks on this file system nothing takes the file for a stale one either.
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || (::fstat(fd, &info) == 0 && info.st_nlink > 0)) return fd;
        // A save beside this one took it for a stale one before it was locked.
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Set from signal handlers: lock-free, so async-signal-safe.
std::atomic<bool> g_processEnding = false;
static_assert(std::atomic<bool>::is_always_lock_free);

// Waits until fd, a pipe or device opened not to block, takes bytes again, or a write would fail
// at once (a reader that went); false, with errno EINTR, once the process is ending and fd has
// taken nothing for kGiveUpWhenEnding. The ending is looked at every kEndingCheck.
bool WaitForRoom(int fd)
{
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;
    for (;;) {
        pollfd room{fd, POLLOUT, 0};
        const int ready = ::poll(&room, 1, static_cast<int>(kEndingCheck.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        if (!g_processEnding) continue;
        const auto now = std::chrono::steady_clock::now();
        if (!giveUpAt) {
            giveUpAt = now + kGiveUpWhenEnding;
        } else if (now >= *giveUpAt) {
            errno = EINTR;
            return false;
        }
    }
}

void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string stem = TemporaryStem(NameOf(target));
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, stem)) continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

std::optional<std::string> FollowLinks(std::string path)
{
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) == sizeof target) return path;
        const std::string link(target, static_cast<std::size_t>(length));
        path = link.starts_with('/') ? link : FolderOf(path) + link;
    }
    errno = ELOOP;
    return std::nullopt;
}

std::size_t WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN && WaitForRoom(fd)) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

void NoteProcessEnding()
{
    g_processEnding = true;
}

FileReplacement::~FileReplacement()
{
    Discard();
}

bool FileReplacement::Open(const std::string& path)
{
    Discard();
    temporary_.clear();
    existed_ = false;
    // stat answers ENOENT for an empty name, which would pass for a file not saved yet.
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const std::optional<std::string> target = FollowLinks(path);
    if (!target) return false;
    target_ = *target;
    struct stat info {};
    existed_ = ::stat(target_.c_str(), &info) == 0;
    // Any answer but a free name ends the save here: a name too long for the system would
    // otherwise pass through its shortened temporary name and fail only at the rename.
    if (!existed_ && errno != ENOENT) return false;
    if (existed_ && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (existed_ && !S_ISREG(info.st_mode)) return OpenInPlace();
    // A file that could not be written in place is not replaced either.
    if (existed_ && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
    mode_ = info.st_mode & 07777;
    fd_ = CreateTemporary(target_, temporary_);
    return fd_ >= 0;
}

// A blocking open of a pipe that nobody reads waits for a reader, and a signal only restarts it;
// a non-blocking one fails with ENXIO. The writes do not block either: a blocking write to a pipe
// whose reader never reads would wait past every signal, so WriteAll waits for the reader itself.
bool FileReplacement::OpenInPlace()
{
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
}

bool FileReplacement::Commit()
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (temporary_.empty()) {
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }
    const bool replaced = (!existed_ || ::fchmod(fd_, mode_) == 0) && ::fsync(fd_) == 0 &&
                          std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!replaced) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    // Closing releases the lock once the temporary name is gone.
    ::close(fd_);
    fd_ = -1;
    RemoveStaleTemporaries(target_);
    return true;
}

void FileReplacement::Discard()
{
    if (fd_ < 0) return;
    // Removed while still locked, so that no save beside takes it for a stale one.
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    ::close(fd_);
    fd_ = -1;
}

SaveResult ReplaceFileAtomically(const std::string& path, std::string_view content)
{
    FileReplacement file;
    if (file.Open(path) && WriteAll(file.Descriptor(), content) == content.size() && file.Commit())
        return SaveResult::Saved;
    const int error = errno;
    file.Discard();
    errno = error;
    return file.FailedSaveResult();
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
    failed_ = false;
    pending_.clear();
    return file_.Open(path);
}

void FileWriter::Written()
{
    if (pending_.size() >= kFlushSize) Flush();
}

void FileWriter::Flush()
{
    if (!failed_ && WriteAll(file_.Descriptor(), pending_) < pending_.size()) failed_ = true;
    pending_.clear();
}

bool FileWriter::Close()
{
    if (!file_.IsOpen()) return true;
    Flush();
    if (failed_) file_.Discard();
    else if (!file_.Commit()) failed_ = true;
    return !failed_;
}

}  // namespace kit
