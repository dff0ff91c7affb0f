// The send engine of a channel window: a job built from a send dialog's request and the
// worker thread that transmits it in cycles, records and counts every frame the CAN-interface
// library took, and reports the end to the channel window.
#pragma once

#include "CANGlobal.h"
#include "ChannelAddress.h"
#include "CycleBuffer.h"
#include "FrameTools.h"
#include "SendRequest.h"
#include "TimedFrame.h"
#include "kit/wintypes.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct SendJob {
    ChannelDescriptor* channel = nullptr;     // not owned
    CCycleBuffer<_TM_OBJ>* buffer = nullptr;  // the channel window's all-frames ring, not owned
    HWND viewWindow = nullptr;                // receives WM_SEND_FAILED and WM_SEND_FINISHED
    SendRequest request;
    // The channel's child frame: its tool flags are read for every batch recorded, so a tool
    // opened or closed during the send takes or stops taking its frames from the next batch on.
    ChannelFrameLink frame;
};

class CSendThread {
public:
    explicit CSendThread(CCANGlobal& global);
    // Stops a worker that still runs, then deletes the job.
    virtual ~CSendThread();
    CSendThread(const CSendThread&) = delete;
    CSendThread& operator=(const CSendThread&) = delete;

    // Takes the job, stopping the previous send first when its worker has not ended, and
    // starts the worker. UI thread.
    void Start(SendJob* job);
    // With a job: asks the worker to end, waits until it has and deletes the job. A pause of
    // the worker ends at once, so this waits at most for one library call. UI thread.
    void Stop();

    // The worker; param is the CSendThread. Returns 0.
    static unsigned ThreadProc(void* param);
    // Transmits one cycle of n frames, recording and counting those the library took; false
    // when a transmission failed.
    bool SendCycle(int n, CanFrame* frames);

private:
    void Run();
    // Sleeps ms unless the stop flag is or becomes set; false when stopped.
    bool PauseUnlessStopped(int ms);
    // One library call with n frames: their stored frames are made (and timed) before it, and
    // only the frames it took are listed, counted and passed to the tools. False when it took
    // fewer than n.
    bool Transmit(const ChannelAddress& address, const CanFrame* frames, int n);
    // The stored frames of n frames into m_stored, unless the display is paused (false then).
    bool StampFrames(const CanFrame* frames, int n);
    // The first n stored frames into the all-frames ring, the frames to the open tools.
    void Record(const CanFrame* frames, int n);
    bool ReportFailure();
    void SignalDone();

    CCANGlobal& m_global;
    std::unique_ptr<SendJob> job;
    std::atomic<int> stopFlag{0};
    // The done event and the wake-up of the worker's pauses share one lock.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = true;
    std::thread m_worker;
    std::unique_ptr<_TM_OBJ[]> m_stored;  // the stored frames of one batch, worker only
};
