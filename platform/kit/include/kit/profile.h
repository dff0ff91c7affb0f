// Private-profile (ini) files: sections and keys matched without regard to case, white space
// around keys and values removed, a missing file read as empty. Files are GBK on disk and
// are replaced whole on every write (kit/file_writer.h). Any thread.
//
// Every read of a key reads the file as it is on disk, whatever its date says; a reader of many
// keys reads the file once into a ProfileFile and looks them up there. Writes of one process go
// one at a time, so that writers of different keys of one file keep each other's changes. A
// failed write returns false with errno saying why.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

class ProfileValues;

// One reading of an ini file, parsed once: lookups answer from it, however the file changes
// afterwards. Cheap to copy.
class ProfileFile {
public:
    // Reads path now; a missing or unreadable file reads as empty.
    explicit ProfileFile(const std::string& path);

    // The value of key in section; false when the section or the key is missing.
    bool Read(std::string_view section, std::string_view key, std::string& value) const;
    // The bytes of a value in the struct encoding (below).
    bool ReadStruct(std::string_view section, std::string_view key, void* data, std::size_t size) const;

private:
    std::shared_ptr<const ProfileValues> values_;
};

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
// The struct encoding of size bytes, for a writer of several values at once.
std::string ProfileStructText(const void* data, std::size_t size);

}  // namespace kit
