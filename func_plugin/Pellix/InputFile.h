// A file opened read-only in binary mode, read in blocks, or line by line through a read-ahead
// that blocks are taken from first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CInputFile {
public:
    CInputFile() = default;
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // False when path does not open or is no regular file.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    uint64_t GetLength() const;
    bool Seek(uint64_t position);
    // Reads up to size bytes; gives the number read, 0 at the end of the file.
    std::size_t Read(void* buffer, std::size_t size);
    // The next line without its line feed (a carriage return before it stays in the line);
    // false at the end of the file. length receives the whole line's length; line holds at most
    // its first maxLength bytes, so that a line of any length is read past without being held.
    bool ReadLine(std::string& line, std::size_t maxLength, uint64_t& length);

private:
    // Reads the file's next bytes into the read-ahead; false at the end of the file.
    bool ReadAhead();

    std::FILE* m_file = nullptr;
    std::vector<char> m_ahead;  // bytes read for lines and not yet taken: m_begin to m_end
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
