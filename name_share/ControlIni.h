// Typed access to one ini file.
#pragma once

#include "kit/profile.h"
#include "kit/wintypes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace name_share {

class CControlIni {
public:
    virtual ~CControlIni() = default;

    BOOL SetFile(const std::string& path);
    BOOL SetFile(const char* path);
    // Reads the whole file now, for a reader of many keys (start-up reads thousands): the reads
    // that follow answer from this reading, the file parsed once, until SetFile or a write
    // through this object. Without it every read reads the file as it is on disk.
    void LoadFile();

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
    // The loaded reading, else the file as it is now.
    kit::ProfileFile Reading() const;
    // The key's text (or def when missing) cut to maxBytes, never inside a character.
    std::string ReadLimited(const char* section, const char* key, const char* def, std::size_t maxBytes) const;

    std::optional<kit::ProfileFile> m_loaded;
};

}  // namespace name_share
