/*
 * Opens a channel either through its device plug-in or directly through the VCI_ calls. Direct
 * opens are counted per device in the global OpenCount table, so a device is opened by its first
 * started channel and closed after its last. A receive thread polls the channel, stamps each batch
 * with the local time and appends it to the all-frames ring and, while sent frames are hidden, to
 * the received-only ring. StartDevice must succeed before StartReceiving, and StopReceiving waits
 * for the thread's exit flag before joining it. TakeChannelRecord refreshes the ids and the bit
 * rate that the tools read.
 */
#include "ChannelEngine.h"

#include "BitRates.h"
#include "ChannelAddress.h"
#include "FrameTools.h"

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::milliseconds;

}  // namespace

CChannelEngine::CChannelEngine(CCANGlobal& global, ChannelDescriptor& channel, ChannelFrameLink frame)
    : m_global(global), m_channel(channel), m_frame(frame)
{
    TakeChannelRecord();
}

CChannelEngine::~CChannelEngine()
{
    // The thread reads this engine's members, so it must end before the engine is destroyed.
    if (m_bRunning.load()) StopReceiving();
}

unsigned CChannelEngine::StartDevice()
{
    const unsigned failure = IsDirect() ? StartDirect() : StartPlugin();
    // Only a successful start refreshes the ids and the rate; after a failure they keep the values
    // of the last take.
    if (!failure) TakeChannelRecord();
    return failure;
}

unsigned CChannelEngine::StartPlugin()
{
    return m_channel.device->PLUGIN_OpenChannel(&m_channel.channel) ? 0 : kStartDeviceFailed;
}

unsigned CChannelEngine::StartDirect()
{
    const PluginChannel& c = m_channel.channel;
    const std::optional<ChannelAddress> address = ChannelAddress::Of(c);
    // A device outside the table of start counts could not be counted, so it is not opened.
    if (!address || !CCANGlobal::HasOpenCountSlot(c.devType, c.devIndex)) return kStartDeviceFailed;
    BYTE& count = m_global.OpenCount(c.devType, c.devIndex);
    // Only the first channel of a device opens it: channel 1 starting while channel 0 runs finds
    // the count at 1, skips VCI_OpenDevice and raises the count to 2.
    if (count == 0 && !VCI_OpenDevice(address->devType, address->devIndex, 0)) return kStartDeviceFailed;
    // The count is raised before InitCAN so that ReleaseDirectDevice on a failure undoes exactly
    // this start, and closes the device if no other channel holds it.
    ++count;
    if (!VCI_InitCAN(address->devType, address->devIndex, address->canIndex, &m_channel.init)) {
        ReleaseDirectDevice();
        return kInitCanFailed;
    }
    if (!VCI_StartCAN(address->devType, address->devIndex, address->canIndex)) {
        ReleaseDirectDevice();
        return kStartCanFailed;
    }
    return 0;
}

void CChannelEngine::ReleaseDirectDevice()
{
    const PluginChannel& c = m_channel.channel;
    BYTE& count = m_global.OpenCount(c.devType, c.devIndex);
    // This guard keeps the BYTE from wrapping to 255 when it is released more often than it was
    // counted.
    if (count > 0) --count;
    const std::optional<ChannelAddress> address = ChannelAddress::Of(c);
    if (count == 0 && address) VCI_CloseDevice(address->devType, address->devIndex);
}

void CChannelEngine::StartReceiving()
{
    m_bRunning = 1;
    m_bExited = 0;
    if (m_receiveThread.joinable()) m_receiveThread.join();
    m_receiveThread = std::thread(&CChannelEngine::ReceiveThread, this);
}

void CChannelEngine::StopReceiving()
{
    // The loop checks m_bRunning once per pass, and a pass can wait up to kReceiveWaitMs inside
    // VCI_Receive, so a stop can take about that long.
    m_bRunning = 0;
    while (!m_bExited.load()) std::this_thread::sleep_for(milliseconds(1));
    if (m_receiveThread.joinable()) m_receiveThread.join();
}

void CChannelEngine::StopDevice()
{
    const DeviceRecord* device = m_channel.device;
    if (device->module && device->PLUGIN_CloseChannel) {
        device->PLUGIN_CloseChannel(&m_channel.channel);
        return;
    }
    const std::optional<ChannelAddress> address = ChannelAddress::Of(m_channel.channel);
    if (!address) return;  // never started
    VCI_ResetCAN(address->devType, address->devIndex, address->canIndex);
    // The count is touched only where a slot exists, because StartDirect refused to open a device
    // outside the table.
    if (CCANGlobal::HasOpenCountSlot(m_channel.channel.devType, m_channel.channel.devIndex)) ReleaseDirectDevice();
}

void CChannelEngine::ReceiveThread(CChannelEngine* engine)
{
    engine->ReceiveLoop();
}

void CChannelEngine::ReceiveLoop()
{
    const std::optional<ChannelAddress> address = ChannelAddress::Of(m_channel.channel);
    CanFrame frames[kBatchSize];
    // With a negative id the loop never runs and m_bExited is set at once, so StopReceiving does
    // not wait forever.
    while (address && m_bRunning.load()) {
        const auto [devType, devIndex, canIndex] = *address;
        if (m_channel.channel.devType != kReceiveOnlyDeviceType &&
            static_cast<int32_t>(VCI_GetReceiveNum(devType, devIndex, canIndex)) <= 0) {
            std::this_thread::sleep_for(milliseconds(1));
            continue;
        }
        const int32_t n = VCI_Receive(devType, devIndex, canIndex, frames, kBatchSize, kReceiveWaitMs);
        if (n <= 0) continue;
        // The clamp keeps StoreReceived from reading past frames or writing past m_batch.
        StoreReceived(frames, std::min<int32_t>(n, kBatchSize));
    }
    m_bExited = 1;  // the last touch of the engine
}

void CChannelEngine::StoreReceived(CanFrame* frames, int n)
{
    m_channel.rxCount += static_cast<uint64_t>(n);
    // Frames received while paused still count in rxCount but never reach the rings or the host.
    if (m_global.m_bPause.load()) return;
    for (int i = 0; i < n; ++i) {
        frames[i].sendType = korvane::kReceivedSendType;
        CCANGlobal::MakeTimedFrame(frames[i], m_batch[i]);
    }
    m_allFrames.Append(m_batch, n);
    // The host gets the raw frames, not the timed copies.
    if (FrameTakingToolOpen(m_frame.toolOpen)) m_global.m_host.AddFrame(m_frame.window, frames, n, 0);
    // The received-only ring fills only while sent frames are hidden; RebuildReceivedFrames fills
    // it again when hiding is switched on.
    if (!m_global.m_bShowSent.load()) m_receivedFrames.Append(m_batch, n);
}

CCycleBuffer<_TM_OBJ>& CChannelEngine::GetDisplayedBuffer()
{
    return m_global.m_bShowSent.load() ? m_allFrames : m_receivedFrames;
}

void CChannelEngine::RebuildReceivedFrames()
{
    if (m_global.m_bShowSent.load()) return;
    m_receivedFrames.Clear();
    CCycleBuffer<_TM_OBJ>::CAutoLockCritical allFramesLock(m_allFrames);
    _TM_OBJ item;
    for (int i = 0; m_allFrames.Get(item, i); ++i)
        if (item.frame.sendType == korvane::kReceivedSendType) m_receivedFrames.Append(&item, 1);
}

void CChannelEngine::ResetBuffers(int capacity)
{
    m_allFrames.Reset(capacity);
    m_receivedFrames.Reset(capacity);
}

void CChannelEngine::ClearFrames()
{
    m_allFrames.Clear();
    m_receivedFrames.Clear();
    // The counters are cleared too, so the rx and tx totals restart with the empty list.
    m_channel.ResetCounters();
}

void CChannelEngine::TakeChannelRecord()
{
    m_channelIds[0] = m_channel.channel.devType;
    m_channelIds[1] = m_channel.channel.devIndex;
    m_channelIds[2] = m_channel.channel.canIndex;
    if (IsDirect()) {
        SetBitRateFromTiming(m_channel.init);
    } else {
        SetBitRateFromPlugin(m_channel.channel.state);
    }
}

void CChannelEngine::SetBitRateFromTiming(CanInitConfig init)
{
    korvane::BitRateFromTiming(init, m_bitRate);
}

void CChannelEngine::SetBitRateFromPlugin(const PluginChannelState* state)
{
    if (!state) {
        m_bitRate = korvane::kFallbackBitRate;
        return;
    }
    korvane::BitRateFromPluginBaud(state->baud, m_bitRate);
}
