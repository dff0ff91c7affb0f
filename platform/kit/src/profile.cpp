#include "kit/profile.h"

#include "kit/codec.h"
#include "kit/file_writer.h"
#include "kit/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kit {
namespace {

constexpr std::string_view kBlanks = " \t\v\f";

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Names are matched without regard to the case of ASCII letters.
char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string Folded(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldCase);
    return folded;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// The name of a section header line, "[name]".
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// The key of a line that is not a section header: the text before its first "=".
std::optional<std::string_view> KeyName(std::string_view line)
{
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

std::string_view ValueText(std::string_view keyLine)
{
    return Trim(keyLine.substr(keyLine.find('=') + 1));
}

// Calls onLine with each line of text, split at CR LF, LF or a lone CR.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine onLine)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        onLine(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) onLine(text.substr(start));
}

// What tells one state of a file from another: a file replaced, resized or written shows another
// stamp once the file system's clock has moved on.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;

    explicit FileStamp(const struct stat& info)
        : device(info.st_dev),
          inode(info.st_ino),
          size(info.st_size),
          modified(info.st_mtim)
    {
    }
    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct FileContent {
    FileStamp stamp;
    std::string bytes;
};

// The content of a regular file with its stamp as it was opened; nothing when the file is
// missing, unreadable or not a regular file.
std::optional<FileContent> ReadFileContent(const std::string& path)
{
    struct stat info {};
    std::string bytes;
    if (!ReadRegularFile(path, bytes, &info)) return std::nullopt;
    return FileContent{FileStamp(info), std::move(bytes)};
}

std::string ReadUtf8(const std::string& path)
{
    const std::optional<FileContent> content = ReadFileContent(path);
    return content ? GbkToUtf8(content->bytes) : std::string();
}

// The lines of an ini file, in UTF-8, for changing some values and writing it back.
class IniLines {
public:
    static IniLines Load(const std::string& path)
    {
        IniLines ini;
        ForEachLine(ReadUtf8(path), [&](std::string_view line) { ini.lines_.emplace_back(line); });
        return ini;
    }

    void SetValue(std::string_view section, std::string_view key, std::string_view value)
    {
        const std::string entry = std::string(Trim(key)) + "=" + std::string(value);
        auto sectionLine = FindSection(section);
        if (!sectionLine) {
            lines_.push_back("[" + std::string(Trim(section)) + "]");
            lines_.push_back(entry);
            return;
        }
        if (auto keyLine = FindKey(*sectionLine, key)) {
            lines_[*keyLine] = std::string(*KeyName(lines_[*keyLine])) + "=" + std::string(value);
            return;
        }
        // After the last non-blank line of the section.
        std::size_t insertAt = *sectionLine + 1;
        for (std::size_t i = insertAt; i < lines_.size() && !SectionName(lines_[i]); ++i) {
            if (!Trim(lines_[i]).empty()) insertAt = i + 1;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }

    bool Save(const std::string& path) const
    {
        std::string text;
        for (const auto& line : lines_) {
            text += line;
            text += "\r\n";
        }
        return ReplaceFileAtomically(path, Utf8ToGbk(text));
    }

private:
    // Index of the first section header named section, if any.
    std::optional<std::size_t> FindSection(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (auto name = SectionName(lines_[i]); name && EqualsNoCase(*name, Trim(section))) return i;
        }
        return std::nullopt;
    }

    // Index of key within the section whose header is at sectionLine.
    std::optional<std::size_t> FindKey(std::size_t sectionLine, std::string_view key) const
    {
        for (std::size_t i = sectionLine + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
            if (auto name = KeyName(lines_[i]); name && EqualsNoCase(*name, Trim(key))) return i;
        }
        return std::nullopt;
    }

    std::vector<std::string> lines_;
};

// The values a read finds in a file, by folded names: of the sections of one name the first, of
// the keys of one name in it the first.
class IniValues {
public:
    explicit IniValues(std::string_view text)
    {
        Keys* section = nullptr;
        ForEachLine(text, [&](std::string_view line) {
            if (const auto name = SectionName(line)) {
                const auto [entry, first] = sections_.try_emplace(Folded(*name));
                section = first ? &entry->second : nullptr;
            } else if (const auto key = KeyName(line); key && section) {
                section->try_emplace(Folded(*key), ValueText(line));
            }
        });
    }

    const std::string* Find(std::string_view section, std::string_view key) const
    {
        const auto keys = sections_.find(Folded(Trim(section)));
        if (keys == sections_.end()) return nullptr;
        const auto value = keys->second.find(Folded(Trim(key)));
        return value == keys->second.end() ? nullptr : &value->second;
    }

private:
    using Keys = std::unordered_map<std::string, std::string>;
    std::unordered_map<std::string, Keys> sections_;
};

// Files read lately, kept parsed for the reads that follow while the file is as it was: start-up
// reads one file key by key. A file's stamp shows a change only once the file system's clock
// has moved on, and file systems stamp coarsely (FAT to 2 s): a file changed within that time
// before it was read may change again under the same stamp, so only a file older than that is
// kept. Any thread.
class ReadCache {
public:
    std::shared_ptr<const IniValues> Values(const std::string& path)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            if (auto kept = Find(path, FileStamp(info))) return kept;
        }
        const time_t readAt = std::time(nullptr);
        const std::optional<FileContent> content = ReadFileContent(path);
        auto values = std::make_shared<const IniValues>(content ? GbkToUtf8(content->bytes) : std::string());
        if (content && content->stamp.modified.tv_sec + kSettledSeconds < readAt) Keep(path, content->stamp, values);
        return values;
    }

private:
    static constexpr time_t kSettledSeconds = 3;
    static constexpr std::size_t kFiles = 16;

    struct Entry {
        std::string path;
        FileStamp stamp;
        std::shared_ptr<const IniValues> values;
    };

    std::shared_ptr<const IniValues> Find(const std::string& path, const FileStamp& stamp)
    {
        std::lock_guard guard(lock_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->path != path) continue;
            if (!(entry->stamp == stamp)) return nullptr;
            entries_.splice(entries_.begin(), entries_, entry);
            return entry->values;
        }
        return nullptr;
    }

    void Keep(const std::string& path, const FileStamp& stamp, std::shared_ptr<const IniValues> values)
    {
        std::lock_guard guard(lock_);
        entries_.remove_if([&](const Entry& entry) { return entry.path == path; });
        entries_.push_front(Entry{path, stamp, std::move(values)});
        if (entries_.size() > kFiles) entries_.pop_back();
    }

    std::mutex lock_;
    std::list<Entry> entries_;  // the most recently used first
};

ReadCache& TheReadCache()
{
    static ReadCache cache;
    return cache;
}

// The saves of this process, one at a time, so that two threads changing one file keep both
// changes.
std::mutex& SaveLock()
{
    static std::mutex lock;
    return lock;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A save writes the new file as a temporary file beside it, named after it and ".XXXXXX" (six
// characters of mkstemp's), and holds a lock on it until it has replaced the file. A temporary
// file of that name that can be locked was left by a save that was killed.
constexpr std::size_t kTemporarySuffix = 7;

bool IsTemporaryOf(std::string_view name, std::string_view file)
{
    if (name.size() != file.size() + kTemporarySuffix || name.substr(0, file.size()) != file ||
        name[file.size()] != '.') {
        return false;
    }
    for (const char c : name.substr(file.size() + 1)) {
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) return false;
    }
    return true;
}

// Creates the temporary file of a save of path, locked; -1 with errno when that fails.
int CreateTemporary(const std::string& path, std::string& temporary)
{
    for (;;) {
        temporary = path + ".XXXXXX";
        const int fd = mkstemp(temporary.data());
        if (fd < 0) return -1;
        // Without locks on this file system nothing takes the file for a stale one either.
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || (::fstat(fd, &info) == 0 && info.st_nlink > 0)) return fd;
        // A save beside this one took it for a stale one before it was locked.
        ::close(fd);
    }
}

void RemoveStaleTemporaries(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, file)) continue;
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

bool ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                       std::string& value)
{
    const std::shared_ptr<const IniValues> values = TheReadCache().Values(path);
    const std::string* found = values->Find(section, key);
    if (!found) return false;
    value = *found;
    return true;
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value)
{
    return WriteProfileStrings(path, section, {{std::string(key), std::string(value)}});
}

bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (path.empty() || Trim(section).empty()) {
        errno = EINVAL;
        return false;
    }
    std::lock_guard guard(SaveLock());
    auto ini = IniLines::Load(path);
    for (const auto& [key, value] : entries) {
        if (Trim(key).empty()) {
            errno = EINVAL;
            return false;
        }
        ini.SetValue(section, key, value);
    }
    return ini.Save(path);
}

bool ReadProfileStruct(const std::string& path, std::string_view section, std::string_view key,
                       void* data, std::size_t size)
{
    std::string text;
    if (!ReadProfileString(path, section, key, text) || text.size() != size * 2 + 2) return false;
    std::vector<unsigned char> bytes(size + 1);
    for (std::size_t i = 0; i <= size; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += bytes[i];
    if ((sum & 0xFF) != bytes[size]) return false;
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), static_cast<unsigned char*>(data));
    return true;
}

bool WriteProfileStruct(const std::string& path, std::string_view section, std::string_view key,
                        const void* data, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(size * 2 + 2);
    unsigned sum = 0;
    auto append = [&](unsigned char b) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    };
    for (std::size_t i = 0; i < size; ++i) {
        append(bytes[i]);
        sum += bytes[i];
    }
    append(static_cast<unsigned char>(sum & 0xFF));
    return WriteProfileString(path, section, key, text);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content)
{
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return false;
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool replaced = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0 &&
                          std::rename(temporary.c_str(), path.c_str()) == 0;
    const int error = errno;
    // Closing releases the lock, once the temporary file is no longer there under its name.
    ::close(fd);
    if (!replaced) {
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    RemoveStaleTemporaries(path);
    return true;
}

}  // namespace kit
