#include "kit/profile.h"

#include "kit/codec.h"
#include "kit/file_writer.h"
#include "kit/regular_file.h"

#include <algorithm>
#include <cerrno>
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

// The text of a regular file in UTF-8; empty when the file is missing, unreadable or not a
// regular file.
std::string ReadUtf8(const std::string& path)
{
    std::string bytes;
    return ReadRegularFile(path, bytes) ? GbkToUtf8(bytes) : std::string();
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

    // Sets each key of entries in section in one pass over the lines: a key the section holds
    // takes its value in its first line, the others follow the section's last non-blank line in
    // the order given (a missing section is added at the end); a key given twice takes its last
    // value.
    void SetValues(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        ValuesByKey values;
        std::vector<std::string_view> keys;  // each once, as first given
        for (const auto& [key, value] : entries) {
            if (values.insert_or_assign(Folded(Trim(key)), value).second) keys.push_back(Trim(key));
        }
        const std::size_t insertAt = SetKeysHeld(section, values);
        std::vector<std::string> added;
        for (std::string_view key : keys) {
            const auto value = values.find(Folded(key));
            if (value != values.end()) added.push_back(std::string(key) + "=" + std::string(value->second));
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
    }

    bool Save(const std::string& path) const
    {
        std::string text;
        for (const auto& line : lines_) {
            text += line;
            text += "\r\n";
        }
        return ReplaceFileAtomically(path, Utf8ToGbk(text)) == SaveResult::Saved;
    }

private:
    using ValuesByKey = std::unordered_map<std::string, std::string_view>;  // by folded key

    // Index of the first section header named section, if any.
    std::optional<std::size_t> FindSection(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (auto name = SectionName(lines_[i]); name && EqualsNoCase(*name, Trim(section))) return i;
        }
        return std::nullopt;
    }

    // Sets the keys of values that section holds, each in its first line, and takes them out of
    // values. Gives the line after the section's last non-blank line, where the keys it lacks
    // go; a missing section is added at the end first.
    std::size_t SetKeysHeld(std::string_view section, ValuesByKey& values)
    {
        const std::optional<std::size_t> header = FindSection(section);
        if (!header) {
            lines_.push_back("[" + std::string(Trim(section)) + "]");
            return lines_.size();
        }
        std::size_t end = *header + 1;
        for (std::size_t i = end; i < lines_.size() && !SectionName(lines_[i]); ++i) {
            if (Trim(lines_[i]).empty()) continue;
            end = i + 1;
            const std::optional<std::string_view> name = KeyName(lines_[i]);
            const auto value = name ? values.find(Folded(*name)) : values.end();
            if (value == values.end()) continue;
            lines_[i] = std::string(*name) + "=" + std::string(value->second);
            values.erase(value);
        }
        return end;
    }

    std::vector<std::string> lines_;
};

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

// Reads the bytes of a value in the struct encoding; false unless length and checksum match.
bool DecodeStruct(const std::string& text, void* data, std::size_t size)
{
    if (text.size() != size * 2 + 2) return false;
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

}  // namespace

// The values a read finds in a file, by folded names: of the sections of one name the first, of
// the keys of one name in it the first.
class ProfileValues {
public:
    explicit ProfileValues(std::string_view text)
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

ProfileFile::ProfileFile(const std::string& path) : values_(std::make_shared<const ProfileValues>(ReadUtf8(path))) {}

bool ProfileFile::Read(std::string_view section, std::string_view key, std::string& value) const
{
    const std::string* found = values_->Find(section, key);
    if (!found) return false;
    value = *found;
    return true;
}

bool ProfileFile::ReadStruct(std::string_view section, std::string_view key, void* data, std::size_t size) const
{
    std::string text;
    return Read(section, key, text) && DecodeStruct(text, data, size);
}

bool ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                       std::string& value)
{
    return ProfileFile(path).Read(section, key, value);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value)
{
    return WriteProfileStrings(path, section, {{std::string(key), std::string(value)}});
}

bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries)
{
    const auto blankKey = [](const auto& entry) { return Trim(entry.first).empty(); };
    if (path.empty() || Trim(section).empty() || std::any_of(entries.begin(), entries.end(), blankKey)) {
        errno = EINVAL;
        return false;
    }
    std::lock_guard guard(SaveLock());
    auto ini = IniLines::Load(path);
    ini.SetValues(section, entries);
    return ini.Save(path);
}

bool ReadProfileStruct(const std::string& path, std::string_view section, std::string_view key,
                       void* data, std::size_t size)
{
    return ProfileFile(path).ReadStruct(section, key, data, size);
}

bool WriteProfileStruct(const std::string& path, std::string_view section, std::string_view key,
                        const void* data, std::size_t size)
{
    return WriteProfileString(path, section, key, ProfileStructText(data, size));
}

std::string ProfileStructText(const void* data, std::size_t size)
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
    return text;
}

}  // namespace kit
