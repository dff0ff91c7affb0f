// The channel side of a channel window that needs no window: starting the channel through its
// device plug-in or directly through Ferrolink, the receive thread that fills the two rings,
// stopping, and the received-only ring kept while transmitted frames are hidden. The view
// (CKorvaneView) adds the timers, the messages and the send dialogs around it.
#pragma once

#include "CANGlobal.h"
#include "CycleBuffer.h"
#include "FrameCellFormatter.h"
#include "FrameTools.h"
#include "TimedFrame.h"

#include <atomic>
#include <cstdint>
#include <thread>

class CChannelEngine {
public:
    static constexpr int kBatchSize = 100;
    static constexpr int kReceiveWaitMs = 100;
    static constexpr int kReceiveOnlyDeviceType = 23;  // receives without VCI_GetReceiveNum

    // Failure messages of a start.
    static constexpr unsigned kStartDeviceFailed = 61506;
    static constexpr unsigned kInitCanFailed = 61555;
    static constexpr unsigned kStartCanFailed = 61556;

    CChannelEngine(CCANGlobal& global, ChannelDescriptor& channel, ChannelFrameLink frame);
    virtual ~CChannelEngine();
    CChannelEngine(const CChannelEngine&) = delete;
    CChannelEngine& operator=(const CChannelEngine&) = delete;

    // Opens and starts the channel on its device and takes the channel's record anew: 0 on
    // success, else the string id of the failure message. Nothing is left counted or open after
    // a failure.
    unsigned StartDevice();
    // Starts the receive thread; the device must be started.
    void StartReceiving();
    // Lets the receive thread end and waits until it has (called only while running).
    void StopReceiving();
    // Resets or closes the channel on its device; the results are not looked at.
    void StopDevice();

    // The receive thread's work on one batch of n received frames (n from 1 to kBatchSize):
    // count, then, unless the display is paused, mark them received, store them in both rings
    // as the settings ask and pass them to the host while a frame-consuming tool is open.
    void StoreReceived(CanFrame* frames, int n);

    // The ring the list shows: all frames while transmitted frames are shown, else the
    // received-only ring.
    CCycleBuffer<_TM_OBJ>& GetDisplayedBuffer();
    // While transmitted frames are hidden: the received-only ring anew from the all-frames
    // ring, oldest first, holding the all-frames lock throughout.
    void RebuildReceivedFrames();
    // Both rings emptied and sized to capacity.
    void ResetBuffers(int capacity);
    // Both rings emptied and the channel's counters cleared.
    void ClearFrames();

    bool IsRunning() const { return m_bRunning.load() != 0; }
    bool HasExited() const { return m_bExited.load() != 0; }
    bool IsDirect() const { return CCANGlobal::IsDirectDevice(m_channel.device) != FALSE; }

    // m_channelIds and m_bitRate from the channel's record: its numbers, and the bus timing of
    // a directly driven channel or the plug-in state's baud. Taken when the engine is made, so
    // that tools opened before the first start address the channel, and at every start.
    void TakeChannelRecord();
    // The bus timing, or the plug-in state's baud field (a rate key or a rate in bit/s), to
    // m_bitRate; FALSE, with 1000000, when the table has neither.
    void SetBitRateFromTiming(CanInitConfig init);
    void SetBitRateFromPlugin(const PluginChannelState* state);

    CCycleBuffer<_TM_OBJ> m_allFrames;
    CCycleBuffer<_TM_OBJ> m_receivedFrames;
    std::atomic<int> m_bRunning{0};
    std::atomic<int> m_bExited{1};
    int32_t m_bitRate = 0;
    int32_t m_channelIds[3] = {0, 0, 0};  // device type, device index, CAN index

protected:
    CCANGlobal& m_global;
    ChannelDescriptor& m_channel;
    ChannelFrameLink m_frame;

private:
    static void ReceiveThread(CChannelEngine* engine);
    void ReceiveLoop();
    unsigned StartDirect();
    unsigned StartPlugin();
    // Takes one started channel back from the device's count and closes it at 0.
    void ReleaseDirectDevice();

    std::thread m_receiveThread;
    _TM_OBJ m_batch[kBatchSize];  // the receive thread's stored frames of one batch
};
