/*
 * Checks the virtual CAN library reached through lib() by driving devices of type kType with the
 * fixture's StartChannel, Send, ReceiveAll and Frame helpers. A frame sent on one started channel
 * lands in the receive queue of the other started channels on the same bus. Each test starts its
 * channels first, since Transmit on a channel that is not started fails. MakeLibrary rebuilds the
 * library from INI text, which can name buses, set channel counts per type and set Pacing. The
 * tests cover routing, echo per send type, timestamps, clipping of frames, queue draining, reset,
 * close, board info, reference types and rejected calls.
 */
#include "bus_fixture.h"

#include <chrono>
#include <thread>

namespace ferrolink::testing {
namespace {

using VirtualBusTest = BusFixture;

// With the send type Frame uses by default, a sender does not get its own frame back, so each
// channel receives only the other's frame.
TEST_F(VirtualBusTest, TwoChannelsHearEachOther)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    ASSERT_EQ(Send(0, 0, Frame(0x123, {1, 2, 3})), 1);
    ASSERT_EQ(Send(0, 1, Frame(0x456)), 1);

    const auto atOne = ReceiveAll(0, 1);
    ASSERT_EQ(atOne.size(), 1u);
    EXPECT_EQ(atOne[0].id, 0x123u);
    EXPECT_EQ(atOne[0].dataLen, 3);
    EXPECT_EQ(atOne[0].data[2], 3);
    // Received frames are stamped: hasTimestamp is 1 even though the sent frame set nothing.
    EXPECT_EQ(atOne[0].hasTimestamp, 1);
    const auto atZero = ReceiveAll(0, 0);
    ASSERT_EQ(atZero.size(), 1u);
    EXPECT_EQ(atZero[0].id, 0x456u);
}

// By default channels of different devices of kType share one bus, so device 1 channel 3 hears
// device 0. A device that is opened but not started, and the sender itself, get nothing.
TEST_F(VirtualBusTest, EveryOtherStartedChannelOfTheBusReceives)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    StartChannel(1, 3);
    lib().OpenDevice(kType, 2, 0);  // opened, never started
    ASSERT_EQ(Send(0, 0, Frame(0x10)), 1);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 1, 3), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 2, 0), 0u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 0), 0u);
}

struct SelfReceptionCase {
    uint8_t sendType;
    bool senderReceives;
};

// Gives gtest a readable parameter name built from the send type alone.
void PrintTo(const SelfReceptionCase& c, std::ostream* os) { *os << "sendType" << int(c.sendType); }

class SelfReceptionTest : public BusFixture, public ::testing::WithParamInterface<SelfReceptionCase> {};

TEST_P(SelfReceptionTest, SenderReceivesItsFrameOnlyForSelfReceptionTypes)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    ASSERT_EQ(Send(0, 0, Frame(0x77, {9}, GetParam().sendType)), 1);
    EXPECT_EQ(ReceiveAll(0, 0).size(), GetParam().senderReceives ? 1u : 0u);
    EXPECT_EQ(ReceiveAll(0, 1).size(), 1u);
}

// Send types 2 and 3 echo the frame to the sender, while 0 and 1 do not. The other channel
// receives the frame in all four cases.
INSTANTIATE_TEST_SUITE_P(SendTypes, SelfReceptionTest,
                         ::testing::Values(SelfReceptionCase{0, false}, SelfReceptionCase{1, false},
                                           SelfReceptionCase{2, true}, SelfReceptionCase{3, true}));

// Devices 0 and 1 start, then device 2 starts 30 ms later. Each receiver counts from its own
// opening, so the same frame carries a timestamp on device 0 at least 300 units (30 ms in 0.1 ms
// units) above device 2's. GE allows for the sleep lasting longer than asked.
TEST_F(VirtualBusTest, TimestampsCountFromTheOpeningOfTheReceivingDevice)
{
    StartChannel(0, 0);
    StartChannel(1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    StartChannel(2, 0);
    ASSERT_EQ(Send(1, 0, Frame(0x1)), 1);
    const auto early = ReceiveAll(0, 0);
    const auto late = ReceiveAll(2, 0);
    ASSERT_EQ(early.size(), 1u);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_GE(early[0].timestamp, late[0].timestamp + 300);  // 0.1 ms units
}

TEST_F(VirtualBusTest, WireCarriesOnlyWhatTheFrameHolds)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    // A standard identifier is cut to 11 bits, so 0xFFFF arrives as 0x7FF.
    CanFrame frame = Frame(0xFFFF, {1, 2, 3, 4, 5, 6, 7, 8});
    frame.dataLen = 12;  // sent as 8
    ASSERT_EQ(Send(0, 0, frame), 1);
    // An extended identifier is cut to 29 bits: 0x1FFFFFFF + 2 is 0x20000001, which arrives as 1.
    // Being a remote frame, its data arrives zeroed rather than 5.
    CanFrame remote = Frame(0x1FFFFFFF + 2u, {5, 5});
    remote.isExtended = 1;
    remote.isRemote = 1;
    ASSERT_EQ(Send(0, 0, remote), 1);

    const auto got = ReceiveAll(0, 1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 0x7FFu);
    EXPECT_EQ(got[0].dataLen, 8);
    EXPECT_EQ(got[0].data[7], 8);
    EXPECT_EQ(got[1].id, 1u);
    EXPECT_EQ(got[1].isRemote, 1);
    EXPECT_EQ(got[1].data[0], 0);
}

// All 250 frames queue at once, but each Receive with capacity 100 returns at most 100 frames in
// sending order: 100 (ids 0 to 99), then 100 (from id 100), then the remaining 50, leaving the
// queue empty.
TEST_F(VirtualBusTest, ReceiveReturnsAtMostTheCapacityInOrder)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    std::vector<CanFrame> frames;
    for (uint32_t id = 0; id < 250; ++id) frames.push_back(Frame(id));
    ASSERT_EQ(lib().Transmit(kType, 0, 0, frames.data(), 250), 250);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 250u);
    std::vector<CanFrame> got(100);
    ASSERT_EQ(lib().Receive(kType, 0, 1, got.data(), 100, 0), 100);
    EXPECT_EQ(got[99].id, 99u);
    ASSERT_EQ(lib().Receive(kType, 0, 1, got.data(), 100, 0), 100);
    EXPECT_EQ(got[0].id, 100u);
    EXPECT_EQ(lib().Receive(kType, 0, 1, got.data(), 100, 0), 50);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
}

// ResetCAN drops channel 1's queued frame and keeps it off the bus, so the second frame reaches
// only channel 2, which then holds 2.
TEST_F(VirtualBusTest, ResetChannelLeavesTheBusAndLosesItsFrames)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    StartChannel(0, 2);
    ASSERT_EQ(Send(0, 0, Frame(0x1)), 1);
    ASSERT_EQ(lib().ResetCAN(kType, 0, 1), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
    ASSERT_EQ(Send(0, 0, Frame(0x2)), 1);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 2), 2u);
    // A reset channel starts again without a new set-up.
    ASSERT_EQ(lib().StartCAN(kType, 0, 1), 1u);
    ASSERT_EQ(Send(0, 0, Frame(0x3)), 1);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 1u);
}

// Closing device 1 takes its channel off the bus while device 2 still receives. A second close of
// the same device returns 0.
TEST_F(VirtualBusTest, ClosedDeviceLeavesTheBus)
{
    StartChannel(0, 0);
    StartChannel(1, 0);
    StartChannel(2, 0);
    ASSERT_EQ(lib().CloseDevice(kType, 1), 1u);
    ASSERT_EQ(Send(0, 0, Frame(0x1)), 1);
    EXPECT_EQ(lib().GetReceiveNum(kType, 2, 0), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 1, 0), 0u);
    EXPECT_EQ(lib().CloseDevice(kType, 1), 0u);
}

TEST_F(VirtualBusTest, NamedBusesAreSeparate)
{
    // In the [Type4] section, which kType reads, Bus.1 puts every channel of device 1 on bus
    // "second", and Bus.0.2 moves only device 0 channel 2 there. The rest stay on the default bus.
    MakeLibrary("[Virtual]\nPacing=0\n[Type4]\nBus.1=second\nBus.0.2=second\n");
    StartChannel(0, 0);
    StartChannel(0, 1);
    StartChannel(0, 2);
    StartChannel(1, 0);
    StartChannel(1, 1);
    // The frame from device 1 channel 0 reaches (1,1) and (0,2) on "second" but neither channel of
    // device 0 left on the default bus.
    ASSERT_EQ(Send(1, 0, Frame(0x5)), 1);
    EXPECT_EQ(lib().GetReceiveNum(kType, 1, 1), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 2), 1u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 0), 0u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 1), 0u);
}

TEST_F(VirtualBusTest, ChannelCountComesFromTheIni)
{
    // Channels=2 allows channels 0 and 1 for kType. Type 5 has no section and gets 4 channels, 0
    // to 3.
    MakeLibrary("[Virtual]\nPacing=0\n[Type4]\nChannels=2\n");
    ASSERT_EQ(lib().OpenDevice(kType, 0, 0), 1u);
    const CanInitConfig config = Config1M();
    EXPECT_EQ(lib().InitCAN(kType, 0, 1, &config), 1u);
    EXPECT_EQ(lib().InitCAN(kType, 0, 2, &config), 0u);
    ASSERT_EQ(lib().OpenDevice(5, 0, 0), 1u);  // no section: the default of 4
    EXPECT_EQ(lib().InitCAN(5, 0, 3, &config), 1u);
    EXPECT_EQ(lib().InitCAN(5, 0, 4, &config), 0u);
}

TEST_F(VirtualBusTest, BoardInfoDescribesTheVirtualDevice)
{
    // canCount comes from Channels. The serial is "VCAN" followed by the type and the device index
    // as four digits each (0007, 0003).
    MakeLibrary("[Type7]\nChannels=2\n");
    ASSERT_EQ(lib().OpenDevice(7, 3, 0), 1u);
    CanBoardInfo info{};
    ASSERT_EQ(lib().ReadBoardInfo(7, 3, &info), 1u);
    EXPECT_EQ(info.canCount, 2);
    EXPECT_STREQ(info.hwType, "Virtual CAN");
    EXPECT_STREQ(info.serial, "VCAN00070003");
    EXPECT_EQ(info.hwVersion, 0x0100);
}

// Types 0, 3, 4 and 7 are accepted with their data, and 8 and 10 with no data at all. Type 7 takes
// a CanFilterRecord on channel 1 but fails on null, and every other type listed fails.
TEST_F(VirtualBusTest, ReferenceTypesOfTheDevicePluginSucceedOthersFail)
{
    ASSERT_EQ(lib().OpenDevice(kType, 0, 0), 1u);
    uint32_t zero = 0;
    uint8_t one = 1;
    uint32_t bitRate = 250000;
    CanFilterRecord range{0, 1, 2};
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 3, &zero), 1u);
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 4, &one), 1u);
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 0, &bitRate), 1u);
    EXPECT_EQ(lib().SetReference(kType, 0, 1, 7, &range), 1u);
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 8, nullptr), 1u);
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 10, nullptr), 1u);
    for (uint32_t refType : {1u, 2u, 5u, 6u, 9u, 11u, 0x100u}) {
        EXPECT_EQ(lib().SetReference(kType, 0, 0, refType, &zero), 0u) << refType;
    }
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 7, nullptr), 0u);
}

// Calls that must fail without touching anything.
TEST_F(VirtualBusTest, BadCallsFail)
{
    const CanInitConfig config = Config1M();
    CanFrame frame = Frame(1);
    CanBoardInfo board{};
    CanErrorInfo error{};
    uint32_t bitRate = 500000;

    // Device index 8 is out of range. Until a device is opened, init, start, board info and close
    // all fail.
    EXPECT_EQ(lib().OpenDevice(kType, 8, 0), 0u);
    EXPECT_EQ(lib().InitCAN(kType, 0, 0, &config), 0u);  // device not open
    EXPECT_EQ(lib().StartCAN(kType, 0, 0), 0u);
    EXPECT_EQ(lib().ReadBoardInfo(kType, 0, &board), 0u);
    EXPECT_EQ(lib().CloseDevice(kType, 0), 0u);

    ASSERT_EQ(lib().OpenDevice(kType, 0, 0), 1u);
    EXPECT_EQ(lib().OpenDevice(kType, 0, 0), 0u);  // already open
    EXPECT_EQ(lib().StartCAN(kType, 0, 0), 0u);     // before init
    EXPECT_EQ(lib().Transmit(kType, 0, 0, &frame, 1), 0);  // not started
    // A channel that is not started returns 0 from Receive, even when given a 50 ms wait.
    EXPECT_EQ(lib().Receive(kType, 0, 0, &frame, 1, 50), 0);
    EXPECT_EQ(lib().InitCAN(kType, 0, 0, nullptr), 0u);
    // Channel 4 lies past the default four channels (0 to 3), as do 9 and 7 further down.
    EXPECT_EQ(lib().InitCAN(kType, 0, 4, &config), 0u);
    EXPECT_EQ(lib().ReadBoardInfo(kType, 0, nullptr), 0u);
    EXPECT_EQ(lib().ReadErrInfo(kType, 0, 0, nullptr), 0u);
    EXPECT_EQ(lib().ReadErrInfo(kType, 0, 9, &error), 0u);
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(lib().SetReference(kType, 0, 0, 5, &bitRate), 0u);
    EXPECT_EQ(lib().SetReference(kType, 0, 7, 0, &bitRate), 0u);

    StartChannel(0, 0);
    StartChannel(0, 1);
    EXPECT_EQ(lib().InitCAN(kType, 0, 0, &config), 0u);  // while started
    EXPECT_EQ(lib().Transmit(kType, 0, 0, nullptr, 1), 0);
    EXPECT_EQ(lib().Transmit(kType, 0, 0, &frame, 0), 0);
    // Casting -1 to uint32_t gives a count of 4294967295 frames, which Transmit rejects just as it
    // rejects a count of 0.
    EXPECT_EQ(lib().Transmit(kType, 0, 0, &frame, static_cast<uint32_t>(-1)), 0);
    EXPECT_EQ(lib().Transmit(kType, 0, 5, &frame, 1), 0);
    ASSERT_EQ(Send(0, 0, frame), 1);
    EXPECT_EQ(lib().Receive(kType, 0, 1, nullptr, 1, 0), 0);
    EXPECT_EQ(lib().Receive(kType, 0, 1, &frame, 0, 0), 0);
    EXPECT_EQ(lib().Receive(kType, 0, 1, &frame, static_cast<uint32_t>(-5), 0), 0);
    // A negative wait returns at once with the frame queued by the Send above.
    EXPECT_EQ(lib().Receive(kType, 0, 1, &frame, 1, -1), 1);  // a negative wait does not wait
    EXPECT_EQ(lib().GetReceiveNum(kType, 0, 9), 0u);
    EXPECT_EQ(lib().GetReceiveNum(kType, 3, 0), 0u);
    CanInitConfig badMode = config;
    // Init is refused for mode 2. Channel 2 was never started, so only the mode can cause the
    // failure.
    badMode.mode = 2;
    EXPECT_EQ(lib().InitCAN(kType, 0, 2, &badMode), 0u);
}

}  // namespace
}  // namespace ferrolink::testing
