/*
 * Reads and writes one ini file by path, optionally through a parsed copy held in m_loaded. Reads
 * go through Reading, which uses that copy when present or parses the file afresh; each text read
 * is cut at its first NUL and then at a character boundary. Every write, and SetFile, drops the
 * copy, so later reads see the file on disk.
 */
#include "ControlIni.h"

#include "kit/codec.h"
#include "kit/profile.h"

#include <cstdlib>
#include <cstring>

namespace name_share {
namespace {

std::string CutAtCharacter(const std::string& text, std::size_t maxBytes)
{
    return std::string(kit::Utf8Prefix(text, maxBytes));
}

// The text up to its first NUL, as a C string holding it would read.
std::string UpToNul(std::string text)
{
    // Shortens the text to its first embedded NUL, so the result matches what a C-string reader
    // would see.
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

BOOL CControlIni::SetFile(const std::string& path)
{
    m_strFile = path;
    // A copy loaded from the previous path must not answer for the new one.
    m_loaded.reset();
    return TRUE;
}

BOOL CControlIni::SetFile(const char* path)
{
    return SetFile(std::string(path ? path : ""));
}

void CControlIni::LoadFile()
{
    m_loaded.emplace(m_strFile);
}

kit::ProfileFile CControlIni::Reading() const
{
    // Without a loaded copy, the file is parsed on every call.
    return m_loaded ? *m_loaded : kit::ProfileFile(m_strFile);
}

std::string CControlIni::ReadLimited(const char* section, const char* key, const char* def,
                                     std::size_t maxBytes) const
{
    std::string text;
    // A missing key or a failed read gives def; a null def gives the empty text.
    if (!Reading().Read(section ? section : "", key ? key : "", text)) text = def ? def : "";
    return CutAtCharacter(UpToNul(std::move(text)), maxBytes);
}

BOOL CControlIni::ReadInt(const char* section, const char* key, int* value, BOOL hex, int def)
{
    *value = def;
    // At most 254 bytes; an empty or missing value returns FALSE with the default kept in value.
    const std::string text = ReadLimited(section, key, "", 254);
    if (text.empty()) return FALSE;
    const char* begin = text.c_str();
    char* end = nullptr;
    // Hexadecimal text is parsed as unsigned, so ffffffff becomes -1 after the casts to int.
    const long long number = hex ? static_cast<long long>(std::strtoull(begin, &end, 16))
                                 : std::strtoll(begin, &end, 10);
    // A text that does not begin with a number keeps the default.
    if (end != begin) *value = static_cast<int>(static_cast<unsigned long long>(number));
    return TRUE;
}

BOOL CControlIni::ReadString(const char* section, const char* key, char* buffer, int size, const char* def)
{
    if (!buffer || size <= 0) return FALSE;
    const std::string text = ReadLimited(section, key, def, static_cast<std::size_t>(size - 1));
    // The text plus its NUL always fits, since it was cut to size - 1 bytes.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return text.empty() ? FALSE : TRUE;
}

BOOL CControlIni::ReadString(const char* section, const char* key, std::string& value, const char* def)
{
    if (def) value = def;
    const std::string text = ReadLimited(section, key, def, 259);
    if (text.empty()) return FALSE;
    value = text;
    return TRUE;
}

BOOL CControlIni::WriteString(const char* section, const char* key, const std::string& value)
{
    m_loaded.reset();
    return kit::WriteProfileString(m_strFile, section ? section : "", key ? key : "", value) ? TRUE : FALSE;
}

BOOL CControlIni::WriteStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& entries)
{
    m_loaded.reset();
    return kit::WriteProfileStrings(m_strFile, section ? section : "", entries) ? TRUE : FALSE;
}

BOOL CControlIni::WriteInt(const char* section, const char* key, int value, BOOL hex)
{
    char text[256];
    std::snprintf(text, sizeof text, hex ? "%x" : "%d", value);
    return WriteString(section, key, text);
}

BOOL CControlIni::ReadStruct(const char* section, const char* key, void* buffer, unsigned size)
{
    return Reading().ReadStruct(section ? section : "", key ? key : "", buffer, size) ? TRUE : FALSE;
}

BOOL CControlIni::WriteStruct(const char* section, const char* key, const void* buffer, unsigned size)
{
    m_loaded.reset();
    return kit::WriteProfileStruct(m_strFile, section ? section : "", key ? key : "", buffer, size) ? TRUE : FALSE;
}

}  // namespace name_share
