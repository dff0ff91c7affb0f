/*
 * Implements the recorder. Start resolves the file's identity, opens the replacement file and
 * launches the writer thread on Run. Producers call Add, which copies frames into the ring under
 * m_lock. Run loops on WaitForFrames, writes the oldest contiguous run straight from the ring
 * without the lock, then, under the lock, advances m_first and shrinks m_queued. Stop clears
 * m_accepting, sets m_stopping, then wakes and joins the writer, which drains the queue and lets
 * Finish commit or discard the file. Fail stops further adds and records why in m_progress.
 */
#include "Recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace morkett {
namespace {

// The text, a NUL, and three bytes the reader skips.
constexpr char kHeader[20] = "Quintra CAN Data";

// The reason text: what failed, then the system's error text for error.
std::string SystemError(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<Recorder> Recorder::Start(const std::string& path, std::string& error)
{
    // Resolved before anything is created, so a path that cannot be resolved leaves no file
    // behind.
    const std::optional<FileId> id = IdOf(path);
    if (!id) {
        error = SystemError("cannot create the file", errno);
        return nullptr;
    }
    // The constructor is private, hence new rather than make_unique.
    std::unique_ptr<Recorder> recorder(new Recorder(path, *id));
    if (!recorder->m_file.Open(path)) {
        error = SystemError("cannot create the file", errno);
        return nullptr;
    }
    // Started only once the file is open. The raw pointer is valid for the thread's life because
    // the destructor's Stop joins it before the members go.
    recorder->m_writer = std::thread([raw = recorder.get()] { raw->Run(); });
    return recorder;
}

std::optional<Recorder::FileId> Recorder::IdOf(const std::string& path)
{
    // Links are followed first, so two names of one file yield the same FileId.
    const std::optional<std::string> target = kit::FollowLinks(path);
    if (!target) return std::nullopt;
    const std::filesystem::path file(*target);
    struct stat folder {};
    // A bare name such as "log.can" stats "." and keeps "log.can" as the name.
    if (::stat(file.has_parent_path() ? file.parent_path().c_str() : ".", &folder) != 0) return std::nullopt;
    // The folder's device and inode plus the name identify the file even before it exists.
    return FileId{folder.st_dev, folder.st_ino, file.filename().string()};
}

Recorder::Recorder(std::string path, FileId id)
    : m_path(std::move(path)),
      m_id(std::move(id)),
      m_ring(new CanFrame[kQueueCapacity])
{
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
    // Only free space is taken. For example, with 524,000 of 524,288 places queued, an offer of
    // 500 takes 288 and counts 212 as dropped.
    const std::size_t taken = std::min(offered, kQueueCapacity - m_queued);
    const std::size_t end = (m_first + m_queued) % kQueueCapacity;
    // Copied in at most two pieces. For example, with end 524,280 and 20 taken, 8 go to the tail
    // and 12 to the start of the ring.
    const std::size_t beforeWrap = std::min(taken, kQueueCapacity - end);
    std::copy_n(frames, beforeWrap, &m_ring[end]);
    std::copy_n(frames + beforeWrap, taken - beforeWrap, &m_ring[0]);
    // The writer is woken only when the queue crosses a quarter full, once per crossing; below
    // that it finds the frames on its 10 ms period.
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
    // A later call finds the thread already joined and does nothing, which lets the destructor and
    // the exit task both call Stop.
    if (m_writer.joinable()) m_writer.join();
}

bool Recorder::WritesTo(const std::string& path) const
{
    // If path cannot be resolved, the empty optional never equals m_id, so the answer is false.
    return IdOf(path) == m_id;
}

Recorder::Progress Recorder::GetProgress() const
{
    std::lock_guard guard(m_lock);
    return m_progress;
}

void Recorder::Run()
{
    // The whole 20-byte header, including the NUL and the three padding bytes, is written before
    // any frame.
    bool ok = WriteAll(kHeader, sizeof kHeader) == sizeof kHeader;
    uint64_t total = 0;
    while (ok) {
        std::size_t first = 0;
        const std::size_t count = WaitForFrames(first);
        // WaitForFrames returns 0 only when stopping with an empty queue, so this is the normal
        // end.
        if (count == 0) break;
        // Adders write only outside the queued part of the ring, so no lock is needed here.
        const std::size_t bytes = WriteAll(&m_ring[first], count * sizeof(CanFrame));
        ok = bytes == count * sizeof(CanFrame);
        // A failed write may have taken some of the frames: those written whole count.
        const std::size_t written = bytes / sizeof(CanFrame);
        std::lock_guard guard(m_lock);
        m_first = (m_first + written) % kQueueCapacity;
        m_queued -= written;
        // Kept locally as well, so Finish receives the count without reading m_progress outside
        // the lock.
        total = m_progress.written += written;
    }
    Finish(ok, total);
}

void Recorder::Finish(bool ok, uint64_t records)
{
    // A recording cut short replaces no file, and one without a frame leaves none; what it keeps
    // ends on its last whole record, so that it replays.
    const auto whole = static_cast<off_t>(sizeof kHeader + records * sizeof(CanFrame));
    // After a failure the file is kept only if it has records, replaces no file and can be cut
    // back; 41 records are cut to 20 + 41 × 24 = 1,004 bytes. ftruncate runs only when the first
    // two conditions hold.
    const bool keep = ok || (records > 0 && !m_file.ReplacesExisting() && ::ftruncate(m_file.Descriptor(), whole) == 0);
    bool saved = false;
    if (!keep) {
        m_file.Discard();
    } else if (m_file.Commit()) {
        saved = true;
    } else if (ok) {
        Fail(SystemError("cannot save the file", errno));
    }
    std::lock_guard guard(m_lock);
    // Set after the writer's last step; callers read these after Stop's join.
    m_progress.saved = saved;
    m_progress.fileExisted = m_file.ReplacesExisting();
}

std::size_t Recorder::WaitForFrames(std::size_t& first)
{
    std::unique_lock lock(m_lock);
    while (m_queued == 0 && !m_stopping) {
        // The wait ends early only at the threshold or on stop; after a timeout with frames
        // queued, the outer loop exits and a smaller run is written.
        m_wake.wait_for(lock, kWriterPeriod, [this] { return m_queued >= kWakeWriterAt || m_stopping; });
    }
    first = m_first;
    // Only the piece up to the ring's end. For example, first 524,200 with 300 queued returns 88,
    // and the other 212 come from index 0 on the next pass.
    return std::min(m_queued, kQueueCapacity - m_first);
}

std::size_t Recorder::WriteAll(const void* bytes, std::size_t size)
{
    const std::size_t done = kit::WriteAll(m_file.Descriptor(), {static_cast<const char*>(bytes), size});
    // A short count is treated as a failure, but the bytes done are still returned so that Run can
    // count whole records.
    if (done < size) Fail(SystemError("cannot write to the file", errno));
    return done;
}

void Recorder::Fail(const std::string& reason)
{
    std::lock_guard guard(m_lock);
    // Fail sets no m_stopping; the writer ends because its write came back short, and further
    // frames are refused here.
    m_accepting = false;
    m_progress.failure = reason;
}

}  // namespace morkett
