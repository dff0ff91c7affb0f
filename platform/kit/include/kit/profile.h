// Private-profile (ini) files: sections and keys matched without regard to case, white space
// around keys and values removed, a missing file read as empty. Files are GBK on disk and
// are replaced atomically on every write. Any thread.
//
// Every read sees the file as it is on disk; a file read key by key is parsed once for as long
// as it stays unchanged (same file, size and modification time). Writes of one process go one
// at a time, so that writers of different keys of one file keep each other's changes. A failed
// write returns false with errno saying why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

// The value of key in section; false when the file, the section or the key is missing.
bool ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                       std::string& value);

// Sets key in section to value, creating file, section and key as needed.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Sets every key of entries, in order, in section, with one atomic replace of the file: a
// reader sees all of them or none.
bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries);

// Struct encoding: two upper-case hexadecimal digits per byte, then the sum of the bytes
// modulo 256 in two digits. Reading fails unless length and checksum match size exactly.
bool ReadProfileStruct(const std::string& path, std::string_view section, std::string_view key,
                       void* data, std::size_t size);
bool WriteProfileStruct(const std::string& path, std::string_view section, std::string_view key,
                        const void* data, std::size_t size);

// Replaces the file at path with content, through a temporary file beside it; the old file
// stays intact when anything fails. Once it has succeeded it removes the temporary files of
// path that earlier saves left when they were killed.
bool ReplaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace kit
