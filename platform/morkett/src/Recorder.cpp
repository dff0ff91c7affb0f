#include "Recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace morkett {
namespace {

// The text, a NUL, and three bytes the reader skips.
constexpr char kHeader[20] = "Quintra CAN Data";

std::string SystemError(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<Recorder> Recorder::Start(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = SystemError("cannot create the file", errno);
        return nullptr;
    }
    struct stat status {};
    ::fstat(fd, &status);
    return std::unique_ptr<Recorder>(
        new Recorder(path, fd, FileId{status.st_dev, status.st_ino}));
}

Recorder::Recorder(std::string path, int fd, FileId file)
    : m_path(std::move(path)), m_fd(fd), m_file(file), m_ring(new CanFrame[kQueueCapacity])
{
    m_writer = std::thread([this] { Run(); });
}

Recorder::~Recorder()
{
    Stop();
}

void Recorder::Add(const CanFrame* frames, int count)
{
    if (!frames || count <= 0) return;
    const auto offered = static_cast<std::size_t>(count);
    std::lock_guard guard(m_lock);
    if (!m_accepting) return;
    const std::size_t taken = std::min(offered, kQueueCapacity - m_queued);
    const std::size_t end = (m_first + m_queued) % kQueueCapacity;
    const std::size_t beforeWrap = std::min(taken, kQueueCapacity - end);
    std::copy_n(frames, beforeWrap, &m_ring[end]);
    std::copy_n(frames + beforeWrap, taken - beforeWrap, &m_ring[0]);
    if (m_queued < kWakeWriterAt && m_queued + taken >= kWakeWriterAt) m_wake.notify_one();
    m_queued += taken;
    m_progress.dropped += offered - taken;
}

void Recorder::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_accepting = false;
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_writer.joinable()) m_writer.join();
}

bool Recorder::WritesTo(const std::string& path) const
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && status.st_dev == m_file.device && status.st_ino == m_file.inode;
}

Recorder::Progress Recorder::GetProgress() const
{
    std::lock_guard guard(m_lock);
    return m_progress;
}

void Recorder::Run()
{
    bool ok = WriteAll(kHeader, sizeof kHeader) == sizeof kHeader;
    if (!ok) CutTo(0);
    while (ok) {
        std::size_t first = 0;
        const std::size_t count = WaitForFrames(first);
        if (count == 0) break;
        // Adders write only outside the queued part of the ring, so no lock is needed here.
        const std::size_t bytes = WriteAll(&m_ring[first], count * sizeof(CanFrame));
        ok = bytes == count * sizeof(CanFrame);
        // A failed write may have taken some of the frames: those written whole count.
        const std::size_t written = bytes / sizeof(CanFrame);
        uint64_t total = 0;
        {
            std::lock_guard guard(m_lock);
            m_first = (m_first + written) % kQueueCapacity;
            m_queued -= written;
            total = m_progress.written += written;
        }
        if (!ok) CutTo(static_cast<off_t>(sizeof kHeader + total * sizeof(CanFrame)));
    }
    if (::close(m_fd) != 0 && ok) Fail(SystemError("cannot close the file", errno));
}

std::size_t Recorder::WaitForFrames(std::size_t& first)
{
    std::unique_lock lock(m_lock);
    while (m_queued == 0 && !m_stopping) {
        m_wake.wait_for(lock, kWriterPeriod, [this] { return m_queued >= kWakeWriterAt || m_stopping; });
    }
    first = m_first;
    return std::min(m_queued, kQueueCapacity - m_first);
}

std::size_t Recorder::WriteAll(const void* bytes, std::size_t size)
{
    const auto* next = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(m_fd, next + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            Fail(SystemError("cannot write to the file", written < 0 ? errno : ENOSPC));
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

void Recorder::CutTo(off_t length)
{
    // A device or a pipe keeps what it took.
    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode) || ::ftruncate(m_fd, length) == 0) return;
    const std::string reason = SystemError("; cannot remove the partial record", errno);
    std::lock_guard guard(m_lock);
    m_progress.failure += reason;
}

void Recorder::Fail(const std::string& reason)
{
    std::lock_guard guard(m_lock);
    m_accepting = false;
    m_progress.failure = reason;
}

}  // namespace morkett
