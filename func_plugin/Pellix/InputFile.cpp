#include "InputFile.h"

#include "kit/regular_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <limits>

CInputFile::~CInputFile()
{
    Close();
}

bool CInputFile::Open(const std::string& path)
{
    Close();
    m_file = kit::OpenRegularFile(path);
    return m_file != nullptr;
}

void CInputFile::Close()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

uint64_t CInputFile::GetLength() const
{
    struct stat status {};
    if (!m_file || fstat(fileno(m_file), &status) != 0 || status.st_size < 0) return 0;
    return static_cast<uint64_t>(status.st_size);
}

bool CInputFile::Seek(uint64_t position)
{
    if (!m_file || position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

std::size_t CInputFile::Read(void* buffer, std::size_t size)
{
    return m_file ? std::fread(buffer, 1, size, m_file) : 0;
}

bool CInputFile::ReadLine(std::string& line, std::size_t maxLength, uint64_t& length)
{
    line.clear();
    length = 0;
    if (!m_file) return false;
    int c = EOF;
    flockfile(m_file);
    while ((c = getc_unlocked(m_file)) != EOF && c != '\n') {
        if (length++ < maxLength) line.push_back(static_cast<char>(c));
    }
    funlockfile(m_file);
    return c == '\n' || length > 0;
}
