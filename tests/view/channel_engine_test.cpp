/*
 * Drives CChannelEngine on the virtual device through the fixture's global object. The tests cover
 * how channels of one device share its open count, starting and stopping, and how received frames
 * fill the all-frames ring and the received-frames ring by the show-sent and pause flags. They
 * also cover ring size and clearing, which open tools get frames through the bound test host, and
 * where the bit rate comes from. Each engine is made through Engine(), which sizes its rings.
 * Start() must come before Stop().
 */
#include "ChannelFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using testsupport::TestFrame;
using testsupport::WaitFor;

namespace {

// A two-byte data frame with the given identifier; sendType defaults to 0.
CanFrame DataFrame(uint32_t id, uint8_t sendType = 0)
{
    CanFrame frame{};
    frame.id = id;
    frame.sendType = sendType;
    frame.dataLen = 2;
    frame.data[0] = 0x01;
    frame.data[1] = 0x02;
    return frame;
}

// A ring item holding such a frame, for filling a ring directly without StoreReceived; the
// sendType chosen marks whether the item counts as received.
_TM_OBJ Stored(uint32_t id, uint8_t sendType)
{
    _TM_OBJ item{};
    item.frame = DataFrame(id, sendType);
    return item;
}

// Reads the ring by index, oldest first, until Get fails; an empty ring gives an empty vector.
std::vector<uint32_t> Ids(CCycleBuffer<_TM_OBJ>& buffer)
{
    std::vector<uint32_t> ids;
    _TM_OBJ item;
    for (int i = 0; buffer.Get(item, i); ++i) ids.push_back(item.frame.id);
    return ids;
}

class ChannelEngineTest : public testsupport::ChannelFixture {
protected:
    // Engines stay in the fixture's vector, so the returned reference lives through the test.
    // Being declared after frameA and frameB, engines are destroyed before the frames whose links
    // they hold. The rings start at the program's ShowBuffer size.
    CChannelEngine& Engine(ChannelDescriptor& channel, TestFrame& frame)
    {
        engines.push_back(std::make_unique<CChannelEngine>(global, channel, frame.Link()));
        engines.back()->ResetBuffers(global.ShowBuffer);
        return *engines.back();
    }

    // StartDevice answers 0 on success; a failing ASSERT returns only from this helper, not from
    // the test.
    static void Start(CChannelEngine& engine)
    {
        ASSERT_EQ(engine.StartDevice(), 0u);
        engine.StartReceiving();
    }

    // Receiving stops before the device does, the reverse of Start.
    static void Stop(CChannelEngine& engine)
    {
        engine.StopReceiving();
        engine.StopDevice();
    }

    TestFrame frameA, frameB;
    std::vector<std::unique_ptr<CChannelEngine>> engines;
};

TEST_F(ChannelEngineTest, TwoChannelsOfOneDeviceOpenItOnceAndCloseItWithTheLast)
{
    CChannelEngine& a = Engine(NewChannel(0, 0), frameA);
    CChannelEngine& b = Engine(NewChannel(0, 1), frameB);
    Start(a);
    // OpenCount counts the channels holding the device open; the first start opens it, the second
    // only adds to the count.
    EXPECT_EQ(global.OpenCount(kDevType, 0), 1);
    Start(b);
    EXPECT_EQ(global.OpenCount(kDevType, 0), 2);
    EXPECT_TRUE(a.IsRunning());
    EXPECT_FALSE(a.HasExited());
    EXPECT_EQ(a.m_bitRate, 1000000);
    EXPECT_EQ(b.m_channelIds[0], kDevType);
    EXPECT_EQ(b.m_channelIds[2], 1);

    CanFrame sent = DataFrame(0x123);
    ASSERT_EQ(VCI_Transmit(kDevType, 0, 1, &sent, 1), 1);
    // Frames reach the ring apart from the test's own steps, so the test polls until the deadline
    // rather than checking at once.
    ASSERT_TRUE(WaitFor([&] { return a.m_allFrames.GetCount() == 1; }));
    _TM_OBJ received{};
    ASSERT_TRUE(a.m_allFrames.Get(received, 0));
    EXPECT_EQ(received.frame.id, 0x123u);
    // The stored sendType is 0xFF, not the 0 the frame was sent with.
    EXPECT_EQ(received.frame.sendType, 0xFF);
    EXPECT_EQ(received.frame.dataLen, 2);
    // m_channels[0] is a's descriptor, the first one made.
    EXPECT_EQ(global.m_channels[0]->rxCount.load(), 1u);
    EXPECT_EQ(b.m_allFrames.GetCount(), 0);  // the sender does not hear itself

    Stop(a);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(a.HasExited());
    EXPECT_EQ(global.OpenCount(kDevType, 0), 1);
    // A second VCI_OpenDevice fails while any channel still holds the device.
    EXPECT_EQ(VCI_OpenDevice(kDevType, 0, 0), 0u);  // still open for the second channel
    Stop(b);
    EXPECT_EQ(global.OpenCount(kDevType, 0), 0);
    // This open succeeds only because the last stop closed the device; the test closes it again
    // itself.
    EXPECT_EQ(VCI_OpenDevice(kDevType, 0, 0), 1u);  // closed with the last channel
    VCI_CloseDevice(kDevType, 0);
}

TEST_F(ChannelEngineTest, AChannelMayStartAgainAfterItStopped)
{
    CChannelEngine& a = Engine(NewChannel(0, 0), frameA);
    // Three full rounds must bring the count back to 0 each time, with no open left over.
    for (int round = 0; round < 3; ++round) {
        Start(a);
        Stop(a);
    }
    EXPECT_EQ(global.OpenCount(kDevType, 0), 0);
    EXPECT_TRUE(a.HasExited());
}

TEST_F(ChannelEngineTest, AFailedInitOfASecondChannelLeavesTheFirstRunning)
{
    CChannelEngine& a = Engine(NewChannel(0, 0), frameA);
    // canIndex 7 is past the device's 4 channels, so only its init fails; the device opened for a
    // stays open.
    CChannelEngine& missing = Engine(NewChannel(0, 7), frameB);  // the device has 4 channels
    Start(a);
    EXPECT_EQ(missing.StartDevice(), CChannelEngine::kInitCanFailed);
    EXPECT_EQ(global.OpenCount(kDevType, 0), 1);
    EXPECT_EQ(VCI_OpenDevice(kDevType, 0, 0), 0u);
    EXPECT_TRUE(a.IsRunning());
    Stop(a);
    EXPECT_EQ(global.OpenCount(kDevType, 0), 0);
}

TEST_F(ChannelEngineTest, AFailedInitOfTheOnlyChannelClosesTheDevice)
{
    // Device index 1 is opened by no other channel, so a failed init must leave its count at 0 and
    // the device closed, as the next open's success shows.
    CChannelEngine& missing = Engine(NewChannel(1, 7), frameA);
    EXPECT_EQ(missing.StartDevice(), CChannelEngine::kInitCanFailed);
    EXPECT_EQ(global.OpenCount(kDevType, 1), 0);
    EXPECT_EQ(VCI_OpenDevice(kDevType, 1, 0), 1u);
    VCI_CloseDevice(kDevType, 1);
}

TEST_F(ChannelEngineTest, DevicesOutsideTheCountTableAndNegativeChannelsAreRefusedWithoutCounting)
{
    const struct {
        int devType;
        int devIndex;
        int canIndex;
    } outside[] = {{kDevType, 8, 0}, {kDevType, -1, 0}, {50, 0, 0}, {-1, 0, 0}, {1000000, 7, 0}, {kDevType, 0, -1}};
    for (const auto& c : outside) {
        SCOPED_TRACE(testing::Message() << c.devType << "/" << c.devIndex << "/" << c.canIndex);
        CChannelEngine& engine = Engine(NewChannel(c.devIndex, c.canIndex, c.devType), frameA);
        EXPECT_EQ(engine.StartDevice(), CChannelEngine::kStartDeviceFailed);
        EXPECT_FALSE(engine.IsRunning());
    }
    // No entry of the count table may have changed for any refused case.
    for (BYTE count : global.openCount) EXPECT_EQ(count, 0);
}

TEST_F(ChannelEngineTest, DeviceType23ReceivesWithoutAskingHowManyWait)
{
    CChannelEngine& sender = Engine(NewChannel(2, 0), frameA);
    CChannelEngine& receiver = Engine(NewChannel(0, 0, CChannelEngine::kReceiveOnlyDeviceType), frameB);
    Start(sender);
    Start(receiver);
    CanFrame sent[3] = {DataFrame(1), DataFrame(2), DataFrame(3)};
    // Three frames go out in one transmit from device 2; the receiver must hold all three in the
    // order sent.
    ASSERT_EQ(VCI_Transmit(kDevType, 2, 0, sent, 3), 3);
    ASSERT_TRUE(WaitFor([&] { return receiver.m_allFrames.GetCount() == 3; }));
    EXPECT_EQ(Ids(receiver.m_allFrames), (std::vector<uint32_t>{1, 2, 3}));
    Stop(receiver);
    Stop(sender);
}

TEST_F(ChannelEngineTest, PausedFramesAreCountedAndDropped)
{
    ChannelDescriptor& channel = NewChannel(0, 0);
    CChannelEngine& engine = Engine(channel, frameA);
    // With a tool open and display paused, each frame still adds to rxCount but neither ring gets
    // it.
    frameA.toolOpen[0] = 1;
    global.m_bPause = 1;
    global.m_bShowSent = 0;
    CanFrame frames[4] = {DataFrame(1), DataFrame(2), DataFrame(3), DataFrame(4)};
    engine.StoreReceived(frames, 4);
    EXPECT_EQ(channel.rxCount.load(), 4u);
    EXPECT_EQ(engine.m_allFrames.GetCount(), 0);
    EXPECT_EQ(engine.m_receivedFrames.GetCount(), 0);
}

TEST_F(ChannelEngineTest, ShownTransmittedFramesFillOnlyTheAllFramesRing)
{
    CChannelEngine& engine = Engine(NewChannel(0, 0), frameA);
    // With sent frames shown, a frame given sendType 2 and one given 0 both land only in the
    // all-frames ring, which is then the displayed one.
    CanFrame frames[2] = {DataFrame(1, 2), DataFrame(2, 0)};
    engine.StoreReceived(frames, 2);
    EXPECT_EQ(Ids(engine.m_allFrames), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(engine.m_receivedFrames.GetCount(), 0);
    EXPECT_EQ(&engine.GetDisplayedBuffer(), &engine.m_allFrames);
    _TM_OBJ item{};
    ASSERT_TRUE(engine.m_allFrames.Get(item, 0));
    EXPECT_EQ(item.frame.sendType, 0xFF);  // whatever the device gave
}

TEST_F(ChannelEngineTest, HiddenTransmittedFramesFillBothRings)
{
    CChannelEngine& engine = Engine(NewChannel(0, 0), frameA);
    // Hiding sent frames puts each received frame in both rings and makes the received-frames ring
    // the displayed one.
    global.m_bShowSent = 0;
    CanFrame frames[2] = {DataFrame(1), DataFrame(2)};
    engine.StoreReceived(frames, 2);
    EXPECT_EQ(Ids(engine.m_allFrames), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Ids(engine.m_receivedFrames), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(&engine.GetDisplayedBuffer(), &engine.m_receivedFrames);
}

TEST_F(ChannelEngineTest, RebuildKeepsTheReceivedFramesOldestFirst)
{
    CChannelEngine& engine = Engine(NewChannel(0, 0), frameA);
    // Items 1, 3 and 5 carry sendType 0xFF; 2 and 4 carry other values.
    const _TM_OBJ stored[] = {Stored(1, 0xFF), Stored(2, 0), Stored(3, 0xFF), Stored(4, 3), Stored(5, 0xFF)};
    engine.m_allFrames.Append(stored, 5);
    engine.m_receivedFrames.Append(stored, 1);  // left over from an earlier hide

    engine.RebuildReceivedFrames();  // transmitted frames shown: nothing to rebuild
    EXPECT_EQ(Ids(engine.m_receivedFrames), (std::vector<uint32_t>{1}));

    global.m_bShowSent = 0;
    // After hiding, the rebuild replaces the received ring with the 0xFF items of the all-frames
    // ring in order. The leftover 1 is not kept twice, and the all-frames ring is untouched.
    engine.RebuildReceivedFrames();
    EXPECT_EQ(Ids(engine.m_receivedFrames), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(Ids(engine.m_allFrames), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(ChannelEngineTest, ClearEmptiesBothRingsAndTheCounters)
{
    ChannelDescriptor& channel = NewChannel(0, 0);
    CChannelEngine& engine = Engine(channel, frameA);
    global.m_bShowSent = 0;
    CanFrame frames[1] = {DataFrame(1)};
    engine.StoreReceived(frames, 1);
    channel.txCount = 5;
    channel.sendDurationMs = 9;
    engine.ClearFrames();
    EXPECT_EQ(engine.m_allFrames.GetCount(), 0);
    EXPECT_EQ(engine.m_receivedFrames.GetCount(), 0);
    // The sum is 0 only when every counter is zero, since none can be negative.
    EXPECT_EQ(channel.rxCount.load() + channel.txCount.load() + channel.sendDurationMs.load(), 0u);
}

TEST_F(ChannelEngineTest, ResetSizesBothRings)
{
    CChannelEngine& engine = Engine(NewChannel(0, 0), frameA);
    global.m_bShowSent = 0;
    // With room for two, the third frame pushes out frame 1 in both rings, leaving 2 and 3.
    engine.ResetBuffers(2);
    CanFrame first[2] = {DataFrame(1), DataFrame(2)};
    CanFrame second[1] = {DataFrame(3)};
    engine.StoreReceived(first, 2);
    engine.StoreReceived(second, 1);
    EXPECT_EQ(Ids(engine.m_allFrames), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(Ids(engine.m_receivedFrames), (std::vector<uint32_t>{2, 3}));
}

TEST_F(ChannelEngineTest, OnlyFrameConsumingToolsGetTheReceivedFrames)
{
    // Binding loads the test host; RTLD_NOLOAD then only finds that loaded copy, and the dlclose
    // at the end drops just this extra reference.
    global.m_host.Bind(TEST_HOST_FILE);
    using CountsFn = void(int*, int*, void**);
    void* host = dlopen(TEST_HOST_FILE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(host, nullptr);
    auto* counts = reinterpret_cast<CountsFn*>(dlsym(host, "TestHost_Counts"));
    ASSERT_NE(counts, nullptr);

    CChannelEngine& engine = Engine(NewChannel(0, 0), frameA);
    int expected = 0;
    // One tool is opened at a time and the host's counts are totals, so expected grows by 2 only
    // for the first three tools.
    for (int tool = 0; tool < ChannelFrameLink::kToolCount; ++tool) {
        SCOPED_TRACE(tool);
        for (auto& flag : frameA.toolOpen) flag = 0;
        frameA.toolOpen[tool] = 1;
        CanFrame frames[2] = {DataFrame(1, 2), DataFrame(2, 1)};
        engine.StoreReceived(frames, 2);
        if (tool < 3) expected += 2;  // analyser, recorder and Ostrel take frames
        int added = 0, received = 0;
        void* window = nullptr;
        counts(&added, &received, &window);
        EXPECT_EQ(added, expected);
        EXPECT_EQ(received, expected);
        if (expected) {
            // The window the host gets is the frame pointer the link was made with, here frameA's
            // address.
            EXPECT_EQ(window, static_cast<void*>(&frameA));
        }
    }
    dlclose(host);
}

// A plug-in open function that opens nothing and answers 0.
int32_t OpenNothing(PluginChannel*)
{
    return 0;
}

// Tools opened before the channel's first start get its numbers and its bit rate: from the
// bus timing of a directly driven channel, from the plug-in state's baud of a plug-in channel.
TEST_F(ChannelEngineTest, TheChannelsNumbersAndBitRateAreTakenWhenTheEngineIsMade)
{
    ChannelDescriptor& direct = NewChannel(1, 3);
    // This register pair is the table's 125 kbit/s entry.
    direct.init.btr0 = 0x03;
    direct.init.btr1 = 0x1C;
    const CChannelEngine& directEngine = Engine(direct, frameA);
    EXPECT_EQ(std::vector<int32_t>(std::begin(directEngine.m_channelIds), std::end(directEngine.m_channelIds)),
              (std::vector<int32_t>{kDevType, 1, 3}));
    EXPECT_EQ(directEngine.m_bitRate, 125000);

    // A copy of the device given a module and the open function above, with the baud key 0x1C0008
    // in its channel state; the table lists that key as 250 kbit/s.
    DeviceRecord pluginDevice = device;
    pluginDevice.module = &pluginDevice;
    pluginDevice.PLUGIN_OpenChannel = &OpenNothing;
    PluginChannelState state{};
    state.baud = 0x1C0008;
    ChannelDescriptor& viaPlugin = NewChannel(2, 0, 31);
    viaPlugin.device = &pluginDevice;
    viaPlugin.channel.state = &state;
    const CChannelEngine& pluginEngine = Engine(viaPlugin, frameB);
    EXPECT_EQ(std::vector<int32_t>(std::begin(pluginEngine.m_channelIds), std::end(pluginEngine.m_channelIds)),
              (std::vector<int32_t>{31, 2, 0}));
    EXPECT_EQ(pluginEngine.m_bitRate, 250000);
}

// Setting the rate from the plug-in state follows the same lookup: a key gives its rate, a listed
// rate in bit/s gives itself, and the unlisted 33300 gives 1 Mbit/s.
TEST_F(ChannelEngineTest, PluginRateKeysAndListedRatesInBitsPerSecondGiveTheirRate)
{
    CChannelEngine& engine = Engine(NewChannel(0, 0), frameA);
    PluginChannelState state{};
    state.baud = 0x1C0008;
    engine.SetBitRateFromPlugin(&state);
    EXPECT_EQ(engine.m_bitRate, 250000);
    state.baud = 500000;  // a plug-in that keeps bit/s
    engine.SetBitRateFromPlugin(&state);
    EXPECT_EQ(engine.m_bitRate, 500000);
    state.baud = 33300;  // a custom rate
    engine.SetBitRateFromPlugin(&state);
    EXPECT_EQ(engine.m_bitRate, 1000000);
}

}  // namespace
