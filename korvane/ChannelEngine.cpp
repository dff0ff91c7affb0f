#include "ChannelEngine.h"

#include "BitRates.h"

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::milliseconds;

uint32_t Unsigned(int32_t value)
{
    return static_cast<uint32_t>(value);
}

}  // namespace

CChannelEngine::CChannelEngine(CCANGlobal& global, ChannelDescriptor& channel, ChannelFrameLink frame)
    : m_global(global), m_channel(channel), m_frame(frame)
{
}

CChannelEngine::~CChannelEngine()
{
    if (m_bRunning.load()) StopReceiving();
}

unsigned CChannelEngine::StartDevice()
{
    return IsDirect() ? StartDirect() : StartPlugin();
}

unsigned CChannelEngine::StartPlugin()
{
    if (!m_channel.device->PLUGIN_OpenChannel(&m_channel.channel)) return kStartDeviceFailed;
    SetBitRateFromPlugin(m_channel.channel.state);
    return 0;
}

unsigned CChannelEngine::StartDirect()
{
    const PluginChannel& c = m_channel.channel;
    // A device outside the table of start counts could not be counted, so it is not opened.
    if (!CCANGlobal::HasOpenCountSlot(c.devType, c.devIndex)) return kStartDeviceFailed;
    BYTE& count = m_global.OpenCount(c.devType, c.devIndex);
    if (count == 0 && !VCI_OpenDevice(Unsigned(c.devType), Unsigned(c.devIndex), 0)) return kStartDeviceFailed;
    ++count;
    if (!VCI_InitCAN(Unsigned(c.devType), Unsigned(c.devIndex), Unsigned(c.canIndex), &m_channel.init)) {
        ReleaseDirectDevice();
        return kInitCanFailed;
    }
    if (!VCI_StartCAN(Unsigned(c.devType), Unsigned(c.devIndex), Unsigned(c.canIndex))) {
        ReleaseDirectDevice();
        return kStartCanFailed;
    }
    SetBitRateFromTiming(m_channel.init);
    return 0;
}

void CChannelEngine::ReleaseDirectDevice()
{
    const PluginChannel& c = m_channel.channel;
    BYTE& count = m_global.OpenCount(c.devType, c.devIndex);
    if (count > 0) --count;
    if (count == 0) VCI_CloseDevice(Unsigned(c.devType), Unsigned(c.devIndex));
}

void CChannelEngine::StartReceiving()
{
    m_bRunning = 1;
    m_bExited = 0;
    if (m_receiveThread.joinable()) m_receiveThread.join();
    m_receiveThread = std::thread(&CChannelEngine::ReceiveThread, this);
    m_channelIds[0] = m_channel.channel.devType;
    m_channelIds[1] = m_channel.channel.devIndex;
    m_channelIds[2] = m_channel.channel.canIndex;
}

void CChannelEngine::StopReceiving()
{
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
    const PluginChannel& c = m_channel.channel;
    VCI_ResetCAN(Unsigned(c.devType), Unsigned(c.devIndex), Unsigned(c.canIndex));
    if (CCANGlobal::HasOpenCountSlot(c.devType, c.devIndex)) ReleaseDirectDevice();
}

void CChannelEngine::ReceiveThread(CChannelEngine* engine)
{
    engine->ReceiveLoop();
}

void CChannelEngine::ReceiveLoop()
{
    const PluginChannel& c = m_channel.channel;
    const uint32_t devType = Unsigned(c.devType), devIndex = Unsigned(c.devIndex), canIndex = Unsigned(c.canIndex);
    CanFrame frames[kBatchSize];
    while (m_bRunning.load()) {
        if (c.devType != kReceiveOnlyDeviceType &&
            static_cast<int32_t>(VCI_GetReceiveNum(devType, devIndex, canIndex)) <= 0) {
            std::this_thread::sleep_for(milliseconds(1));
            continue;
        }
        const int32_t n = VCI_Receive(devType, devIndex, canIndex, frames, kBatchSize, kReceiveWaitMs);
        if (n <= 0) continue;
        StoreReceived(frames, std::min<int32_t>(n, kBatchSize));
    }
    m_bExited = 1;  // the last touch of the engine
}

void CChannelEngine::StoreReceived(CanFrame* frames, int n)
{
    m_channel.rxCount += static_cast<uint64_t>(n);
    if (m_global.m_bPause.load()) return;
    for (int i = 0; i < n; ++i) {
        frames[i].sendType = korvane::kReceivedSendType;
        CCANGlobal::MakeTimedFrame(frames[i], m_batch[i]);
    }
    m_allFrames.Append(m_batch, n);
    if (ConsumerToolOpen()) m_global.m_host.AddFrame(m_frame.window, frames, n, 0);
    if (!m_global.m_bShowSent.load()) m_receivedFrames.Append(m_batch, n);
}

bool CChannelEngine::ConsumerToolOpen() const
{
    // The frame analyser, the real-time recorder and the Ostrel window take frames.
    return m_frame.toolOpen && (m_frame.toolOpen[0].load() || m_frame.toolOpen[1].load() || m_frame.toolOpen[2].load());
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
    m_channel.ResetCounters();
}

BOOL CChannelEngine::SetBitRateFromTiming(CanInitConfig init)
{
    return korvane::BitRateFromTiming(init, m_bitRate) ? TRUE : FALSE;
}

BOOL CChannelEngine::SetBitRateFromPlugin(const PluginChannelState* state)
{
    if (!state) {
        m_bitRate = korvane::kFallbackBitRate;
        return FALSE;
    }
    return korvane::BitRateFromPluginBaud(state->baud, m_bitRate) ? TRUE : FALSE;
}
