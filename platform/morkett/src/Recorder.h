// The real-time recorder's engine: writes the frames of one channel, in the order they
// arrive, into a .can file as the file sender reads it (a 20-byte header beginning "Quintra
// CAN Data", then 24-byte frame records).
//
// Add copies frames into a bounded queue, a ring allocated once, and returns at once; a
// writer thread writes the queued frames to the file straight from the ring and only then
// frees their place. The writer looks for frames every few milliseconds and is woken early
// only when the queue fills up, so adding costs no system call. Frames that find the queue
// full are dropped and counted. A write that fails ends the recording: the writer stops,
// later frames are ignored, and the progress says why.
//
// The recording is written beside the file of its name and takes the file's place when it
// stops (kit::FileReplacement): a file of that name is never lost. A recording cut short by a
// failed write is cut back to its last whole record, so that it replays, and put in place when
// it holds frames and no file had the name; else it is dropped and a file of the name stays
// as it was.
#pragma once

#include "ferrolink.h"
#include "kit/file_writer.h"
#include "kit/process_exit.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace morkett {

class Recorder {
public:
    // About 0.25 s of frames at 2 million frames a second.
    static constexpr std::size_t kQueueCapacity = std::size_t{1} << 19;
    static constexpr std::size_t kWakeWriterAt = kQueueCapacity / 4;
    static constexpr std::chrono::milliseconds kWriterPeriod{10};

    struct Progress {
        uint64_t written = 0;
        uint64_t dropped = 0;
        // Empty while the recording has not failed; else what failed, with the system's
        // error text (in English).
        std::string failure;
        // Once stopped: whether the file of the name holds the frames written.
        bool saved = false;
        // Once stopped: whether a file was under the name when the recording started, which
        // stays as it was unless saved.
        bool fileExisted = false;
    };

    // Starts the recording and its writer; nullptr with the reason in error when the file
    // cannot be created, a name too long for the system among them: nothing is recorded then.
    static std::unique_ptr<Recorder> Start(const std::string& path, std::string& error);
    // Stops as Stop does.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Any thread, never waits for the disk. Nothing happens for count 0 or less, a null
    // array, or once the recording has stopped.
    void Add(const CanFrame* frames, int count);
    // Takes no more frames, writes out the queue, puts the file in place (or drops it, as above)
    // and waits for the writer. A failure on the way is reported as any other. Idempotent.
    void Stop();

    Progress GetProgress() const;
    const std::string& GetPath() const { return m_path; }
    // Whether path names this recording's file, under whatever name it is reached.
    bool WritesTo(const std::string& path) const;

private:
    // A file by its folder and its name there, whether or not it exists.
    struct FileId {
        dev_t device;
        ino_t inode;
        std::string name;
        bool operator==(const FileId&) const = default;
    };
    static std::optional<FileId> IdOf(const std::string& path);

    Recorder(std::string path, FileId file);
    void Run();
    // The oldest queued frames that lie in one piece of the ring; none once stopping with an
    // empty queue. Waits for frames, for the queue to fill or for the writer's period.
    std::size_t WaitForFrames(std::size_t& first);
    // The bytes written; fewer than size when a write failed (the failure is reported).
    std::size_t WriteAll(const void* bytes, std::size_t size);
    // Puts the file in place or drops it; records is the number of whole records written.
    void Finish(bool ok, uint64_t records);
    void Fail(const std::string& reason);

    const std::string m_path;
    const FileId m_id;
    kit::FileReplacement m_file;  // used by the writer once it runs

    mutable std::mutex m_lock;  // guards everything below
    std::condition_variable m_wake;
    const std::unique_ptr<CanFrame[]> m_ring;
    std::size_t m_first = 0;   // of the queued frames, in the ring
    std::size_t m_queued = 0;  // includes those the writer is writing
    bool m_accepting = true;  // false once stopped or failed
    bool m_stopping = false;
    Progress m_progress;

    std::thread m_writer;
    // A process that ends inside its event loop still puts the recording in place.
    const kit::ExitTask m_stopAtExit{[this] { Stop(); }};
};

}  // namespace morkett
