// Typed access to one ini file.
#pragma once

#include "kit/wintypes.h"

#include <string>
#include <utility>
#include <vector>

namespace name_share {

class CControlIni {
public:
    virtual ~CControlIni() = default;

    BOOL SetFile(const std::string& path);
    BOOL SetFile(const char* path);

    // The value parsed as hexadecimal ("%x") or decimal ("%d"); FALSE, with the default in
    // value, when nothing was read.
    BOOL ReadInt(const char* section, const char* key, int* value, BOOL hex, int def);
    // Copies the key's text, or def when the key is missing, cut to size - 1 bytes.
    BOOL ReadString(const char* section, const char* key, char* buffer, int size, const char* def);
    // def, when given, is assigned first; value keeps its content when nothing is read.
    BOOL ReadString(const char* section, const char* key, std::string& value, const char* def);
    BOOL WriteString(const char* section, const char* key, const std::string& value);
    BOOL WriteInt(const char* section, const char* key, int value, BOOL hex);
    // Writes every key of entries (key, text) into the section in one replace of the file.
    BOOL WriteStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& entries);
    BOOL ReadStruct(const char* section, const char* key, void* buffer, unsigned size);
    BOOL WriteStruct(const char* section, const char* key, const void* buffer, unsigned size);

    std::string m_strFile;

private:
    // The key's text (or def when missing) cut to maxBytes, never inside a character.
    std::string ReadLimited(const char* section, const char* key, const char* def, std::size_t maxBytes) const;
};

}  // namespace name_share
