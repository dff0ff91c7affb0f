/*
 * Wraps a C stream for reading a regular file as raw blocks through Read or as lines through
 * ReadLine. ReadLine fills a 64 KiB read-ahead and takes bytes from it between m_begin and m_end.
 * Read first hands out any bytes still held there and then reads the stream, so the two calls can
 * be mixed without skipping data. Seek and Close drop the read-ahead, because its bytes belong to
 * the old position.
 */
#include "InputFile.h"

#include "kit/regular_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <limits>

CInputFile::~CInputFile()
{
    Close();
}

bool CInputFile::Open(const std::string& path)
{
    // Closing first releases any previous stream and read-ahead when the object is reopened.
    Close();
    m_file = kit::OpenRegularFile(path);
    return m_file != nullptr;
}

void CInputFile::Close()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_begin = m_end = 0;
}

uint64_t CInputFile::GetLength() const
{
    struct stat status {};
    // fstat gives the size on disk, whatever the read position or buffered bytes; 0 also covers a
    // closed file or a failed fstat.
    if (!m_file || fstat(fileno(m_file), &status) != 0 || status.st_size < 0) return 0;
    return static_cast<uint64_t>(status.st_size);
}

bool CInputFile::Seek(uint64_t position)
{
    // A position above off_t's maximum would turn negative in the cast, so it is refused.
    if (!m_file || position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    m_begin = m_end = 0;
    return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool CInputFile::ReadAhead()
{
    constexpr std::size_t kReadAhead = 64 * 1024;
    m_ahead.resize(kReadAhead);
    m_begin = 0;
    m_end = m_file ? std::fread(m_ahead.data(), 1, m_ahead.size(), m_file) : 0;
    return m_end > 0;
}

std::size_t CInputFile::Read(void* buffer, std::size_t size)
{
    if (!m_file) return 0;
    // With 10 bytes held and size 24, 10 are copied and the other 14 come straight from the
    // stream.
    const std::size_t ahead = std::min(size, m_end - m_begin);
    if (ahead > 0) std::memcpy(buffer, m_ahead.data() + m_begin, ahead);
    m_begin += ahead;
    return ahead + std::fread(static_cast<char*>(buffer) + ahead, 1, size - ahead, m_file);
}

bool CInputFile::ReadLine(std::string& line, std::size_t maxLength, uint64_t& length)
{
    line.clear();
    length = 0;
    while (m_begin < m_end || ReadAhead()) {
        const char* start = m_ahead.data() + m_begin;
        const std::size_t available = m_end - m_begin;
        const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t piece = feed ? static_cast<std::size_t>(feed - start) : available;
        // With maxLength 0 the line stays empty while length still counts every byte.
        if (line.size() < maxLength) line.append(start, std::min(piece, maxLength - line.size()));
        length += piece;
        m_begin += piece;
        if (feed) {
            // Steps past the line feed, which length does not count.
            ++m_begin;
            return true;
        }
    }
    // A last line without a line feed still counts; an empty remainder gives false.
    return length > 0;
}
