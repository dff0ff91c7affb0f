#include "kit/profile.h"

#include "kit/codec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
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

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) return false;
    }
    return true;
}

// The whole content of a regular file; empty when it is missing, unreadable or not a file.
std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
}

// The lines of an ini file, in UTF-8, split at CR LF, LF or a lone CR.
class IniLines {
public:
    static IniLines Load(const std::string& path)
    {
        IniLines ini;
        const std::string text = GbkToUtf8(ReadFileBytes(path));
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') continue;
            ini.lines_.emplace_back(text, start, i - start);
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        if (start < text.size()) ini.lines_.emplace_back(text, start);
        return ini;
    }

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
            const auto eq = lines_[i].find('=');
            if (eq != std::string::npos && EqualsNoCase(Trim(std::string_view(lines_[i]).substr(0, eq)), Trim(key)))
                return i;
        }
        return std::nullopt;
    }

    std::optional<std::string> Value(std::string_view section, std::string_view key) const
    {
        const auto sectionLine = FindSection(section);
        if (!sectionLine) return std::nullopt;
        const auto keyLine = FindKey(*sectionLine, key);
        if (!keyLine) return std::nullopt;
        const std::string_view line = lines_[*keyLine];
        return std::string(Trim(line.substr(line.find('=') + 1)));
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
            const std::string_view line = lines_[*keyLine];
            lines_[*keyLine] = std::string(Trim(line.substr(0, line.find('=')))) + "=" + std::string(value);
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
    static std::optional<std::string_view> SectionName(std::string_view line)
    {
        line = Trim(line);
        if (line.empty() || line.front() != '[') return std::nullopt;
        const auto close = line.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return Trim(line.substr(1, close - 1));
    }

    std::vector<std::string> lines_;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                       std::string& value)
{
    auto found = IniLines::Load(path).Value(section, key);
    if (!found) return false;
    value = std::move(*found);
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
    if (path.empty() || Trim(section).empty()) return false;
    auto ini = IniLines::Load(path);
    for (const auto& [key, value] : entries) {
        if (Trim(key).empty()) return false;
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
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat old {};
    bool ok = fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644) == 0;
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace kit
