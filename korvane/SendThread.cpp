/*
 * Runs one channel's send on a worker thread. Start stops any running send, takes the job and
 * starts ThreadProc, which calls Run. Run copies the request's frames into one cycle, sends that
 * cycle count times with SendCycle and the pauses between cycles, stores the elapsed time and
 * posts WM_SEND_FINISHED. Stop and the worker share stopFlag and the m_lock and m_changed pair:
 * Stop sets the flag and wakes any pause, waits for m_done from SignalDone, joins the thread and
 * only then deletes the job the worker reads. m_stored is used by the worker alone.
 */
#include "SendThread.h"

#include "ChannelMessages.h"
#include "FrameTools.h"
#include "kit/window.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Standard identifiers have 11 bits and extended ones 29.
constexpr uint32_t kStandardIdMask = 0x7FF;
constexpr uint32_t kExtendedIdMask = 0x1FFFFFFF;

// The plain identifier of a frame whose identifier is in the register layout.
uint32_t FromRegisterLayout(const CanFrame& frame)
{
    // A standard identifier 0x246 held as 0x48C0 in the register layout comes back as 0x48C0 >> 5
    // = 0x246.
    return frame.id >> (frame.isExtended ? 3 : 5);
}

// Gives the frames consecutive identifiers from counter on, wrapping to 0 after the largest
// identifier of each frame's type; counter ends after the last one given.
void NumberFrames(std::vector<CanFrame>& frames, uint32_t& counter)
{
    for (CanFrame& frame : frames) {
        // The mask is applied before use, so with a standard frame a counter of 0x7FF gives 0x7FF,
        // then 0x800 masks to 0.
        counter &= frame.isExtended ? kExtendedIdMask : kStandardIdMask;
        frame.id = counter++;
    }
}

// The frames of one cycle, plain identifiers; numbered when the one-frame request asks.
std::vector<CanFrame> CycleFrames(const SendRequest& request, int showIdFmt, bool& increment, uint32_t& counter)
{
    std::vector<CanFrame> frames = request.frames;
    // With ShowIDFmt 1 the request's identifiers are in the register layout and are turned into
    // plain ones first.
    if (showIdFmt == 1)
        for (CanFrame& frame : frames) frame.id = FromRegisterLayout(frame);
    increment = false;
    if (frames.size() != 1) return frames;
    // Identifier 0x100 with framesPerSend 3 and an increment gives 0x100, 0x101 and 0x102 and
    // leaves the counter at 0x103, where the next cycle starts. A framesPerSend below 1 counts as
    // 1.
    counter = frames[0].id;
    frames.resize(static_cast<std::size_t>(std::max(request.framesPerSend, 1)), frames[0]);
    increment = request.idIncrement != 0;
    if (increment) NumberFrames(frames, counter);
    return frames;
}

}  // namespace

CSendThread::CSendThread(CCANGlobal& global) : m_global(global) {}

CSendThread::~CSendThread()
{
    Stop();
}

void CSendThread::Start(SendJob* newJob)
{
    // The previous worker is joined and its job deleted before the new job is taken.
    Stop();
    job.reset(newJob);
    stopFlag = 0;
    // m_done goes false before the thread starts, so a Stop that comes at once waits for this
    // worker.
    m_done = false;
    m_worker = std::thread(ThreadProc, this);
}

void CSendThread::Stop()
{
    if (!job) return;
    {
        std::unique_lock lock(m_lock);
        stopFlag = 1;
        m_changed.notify_all();
        // notify_all wakes a pause so it sees the flag; the wait ends when SignalDone sets m_done.
        m_changed.wait(lock, [this] { return m_done; });
    }
    if (m_worker.joinable()) m_worker.join();
    // The job is deleted only after the join, since the worker reads it until it ends.
    job.reset();
}

unsigned CSendThread::ThreadProc(void* param)
{
    static_cast<CSendThread*>(param)->Run();
    return 0;
}

void CSendThread::Run()
{
    const SendRequest& request = job->request;
    bool increment = false;
    uint32_t counter = 0;
    std::vector<CanFrame> frames = CycleFrames(request, m_global.ShowIDFmt.load(), increment, counter);
    const int n = static_cast<int>(frames.size());
    // One batch holds at most the n frames of a cycle.
    m_stored = std::make_unique<_TM_OBJ[]>(static_cast<std::size_t>(n));

    job->channel->sendDurationMs = 0;
    const auto begin = std::chrono::steady_clock::now();
    // A count of -1 runs until stopped or failed; 0 or another negative count sends no cycle. With
    // count 3, the pauses follow cycles 0 and 1 but not 2.
    for (int64_t r = 0; request.count == -1 || r < request.count; ++r) {
        if (!SendCycle(n, frames.data())) break;
        if (increment) NumberFrames(frames, counter);
        if (request.interval > 0 && r != int64_t{request.count} - 1) PauseUnlessStopped(request.interval);
        // A stop during the pause ends the loop before another cycle.
        if (stopFlag) break;
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    job->channel->sendDurationMs =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());

    ::PostMessage(job->viewWindow, WM_SEND_FINISHED, 0, 0);
    // The flag and the freed buffer are in place before SignalDone lets Stop go on.
    stopFlag = 1;
    m_stored.reset();
    SignalDone();
}

bool CSendThread::SendCycle(int n, CanFrame* frames)
{
    const std::optional<ChannelAddress> address = ChannelAddress::Of(job->channel->channel);
    if (!address) return ReportFailure();
    // With a frame interval each frame gets its own library call; a stop during a pause ends the
    // cycle early but still returns true, and Run then sees the flag.
    if (n >= 2 && job->request.frameInterval > 0) {
        for (int i = 0; i < n; ++i) {
            if (!Transmit(*address, frames + i, 1)) return ReportFailure();
            if (i != n - 1 && !PauseUnlessStopped(job->request.frameInterval)) break;
        }
        return true;
    }
    // ReportFailure runs only when the batch call took fewer frames than given, and returns false.
    return Transmit(*address, frames, n) || ReportFailure();
}

bool CSendThread::Transmit(const ChannelAddress& address, const CanFrame* frames, int n)
{
    // The stored frames are made before the call, so their times precede the transmission.
    const bool shown = StampFrames(frames, n);
    const int32_t result =
        VCI_Transmit(address.devType, address.devIndex, address.canIndex, frames, static_cast<uint32_t>(n));
    // A negative result counts as 0 and one above n as n.
    const int taken = std::clamp(result, 0, n);
    job->channel->txCount += static_cast<uint64_t>(taken);
    if (shown && taken > 0) Record(frames, taken);
    return taken == n;
}

bool CSendThread::PauseUnlessStopped(int ms)
{
    std::unique_lock lock(m_lock);
    // The predicate returns true when stopFlag is set, so a stopped pause returns false at once.
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopFlag != 0; });
}

bool CSendThread::StampFrames(const CanFrame* frames, int n)
{
    // While the display is paused nothing is stored, and Transmit then records nothing.
    if (m_global.m_bPause) return false;
    for (int i = 0; i < n; ++i) CCANGlobal::MakeTimedFrame(frames[i], m_stored[static_cast<std::size_t>(i)]);
    return true;
}

void CSendThread::Record(const CanFrame* frames, int n)
{
    // The first n stored frames always go to the ring; the tools get them only while one is open.
    job->buffer->Append(m_stored.get(), n);
    if (FrameTakingToolOpen(job->frame.toolOpen)) m_global.m_host.AddFrame(job->frame.window, frames, n, 1);
}

bool CSendThread::ReportFailure()
{
    ::PostMessage(job->viewWindow, WM_SEND_FAILED, reinterpret_cast<WPARAM>(job->channel), 0);
    stopFlag = 1;
    return false;
}

void CSendThread::SignalDone()
{
    // Setting the flag under the lock keeps Stop's wait from missing the notification.
    std::lock_guard lock(m_lock);
    m_done = true;
    m_changed.notify_all();
}
