// The Qt SerialBus back-end on Qt's virtualcan plug-in: devices share a bus through a TCP
// server on 127.0.0.1, started by the first device of the process on the process's port.
#include "Deadline.h"
#include "bus_fixture.h"
#include "error_state.h"
#include "qt_canbus_device.h"
#include "reserved_port.h"

#include <QCanBusFrame>

#include <chrono>

namespace ferrolink::testing {
namespace {

// Matches the [Type22] section that SetUp writes; type 23 names a plug-in that does not exist and
// is used only to show that opening fails.
constexpr uint32_t kQtType = 22;

class QtCanBusTest : public BusFixture {
protected:
    // Devices 0 and 1 get the same URL on channel 0, so they join one virtualcan bus.
    // ReservedPort() is computed once per process, so every call here returns the same port.
    // Device 2 points at an address that never answers. Device 0's channel 1 has no interface line
    // even though Channels=2.
    void SetUp() override
    {
        const std::string url = "tcp://127.0.0.1:" + std::to_string(ReservedPort()) + "/can0";
        MakeLibrary("[Type22]\nBackend=qtcanbus\nPlugin=virtualcan\nChannels=2\n"
                    "Interface.0.0=" + url + "\nInterface.1.0=" + url + "\n"
                    // TEST-NET-1: a connection that never completes
                    "Interface.2.0=tcp://192.0.2.1:" + std::to_string(ReservedPort()) + "/can0\n"
                    "[Type23]\nBackend=qtcanbus\nPlugin=nosuchplugin\n");
    }

    // Only channel 0 is ever started, since it is the only channel that has an interface for
    // devices 0 and 1.
    void StartQt(uint32_t index, const CanInitConfig& config = Config1M())
    {
        StartChannel(index, 0, config, kQtType);
    }

    // Returns the number of frames the library took, which is 0 when the channel is listen-only or
    // not started.
    int32_t SendQt(uint32_t index, const CanFrame& frame) { return lib().Transmit(kQtType, index, 0, &frame, 1); }

    // Waits for count frames, up to a limit that leaves a loaded machine its margin.
    std::vector<CanFrame> ReceiveQt(uint32_t index, std::size_t count)
    {
        std::vector<CanFrame> frames;
        CanFrame frame{};
        for (const testsupport::Deadline deadline(testsupport::kWaitLimit);
             frames.size() < count && !deadline.Passed();) {
            // Each call waits at most 100 ms for one frame, so the deadline is checked at least
            // that often. A result shorter than count means the limit passed.
            if (lib().Receive(kQtType, index, 0, &frame, 1, 100) == 1) frames.push_back(frame);
        }
        return frames;
    }
};

TEST_F(QtCanBusTest, TwoDevicesShareTheVirtualcanBus)
{
    StartQt(0);
    StartQt(1);
    // An extended 29-bit id, a full eight bytes and a remote frame check that each flag and the
    // data survive the trip over TCP, in the order they were sent.
    CanFrame extended = Frame(0x18FF1234, {1, 2, 3, 4, 5, 6, 7, 8});
    extended.isExtended = 1;
    CanFrame remote = Frame(0x7E0);
    remote.isRemote = 1;
    ASSERT_EQ(SendQt(0, Frame(0x123, {0xAA})), 1);
    ASSERT_EQ(SendQt(0, extended), 1);
    ASSERT_EQ(SendQt(0, remote), 1);

    const auto got = ReceiveQt(1, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 0x123u);
    EXPECT_EQ(got[0].dataLen, 1);
    EXPECT_EQ(got[0].data[0], 0xAA);
    EXPECT_EQ(got[0].hasTimestamp, 1);
    EXPECT_EQ(got[1].id, 0x18FF1234u);
    EXPECT_EQ(got[1].isExtended, 1);
    EXPECT_EQ(got[1].data[7], 8);
    EXPECT_EQ(got[2].isRemote, 1);

    // The sender hears the answer, and not its own frames before it.
    ASSERT_EQ(SendQt(1, Frame(0x321)), 1);
    // Device 0 takes only its first frame here. If its own three frames had been echoed back, this
    // frame's id would be 0x123 instead of 0x321.
    const auto answer = ReceiveQt(0, 1);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].id, 0x321u);
}

TEST_F(QtCanBusTest, SelfReceptionListenOnlyAndFilterWorkAsOnTheVirtualBus)
{
    // Mode 1 is listen-only. The code 0x123 << 21 = 0x24600000, and the mask frees the low 21
    // bits. Only the 11 standard-id bits must match, so 0x124 is dropped and 0x123 passes.
    CanInitConfig only123 = Config1M(1);
    only123.accCode = 0x24600000;
    only123.accMask = 0x001FFFFF;
    StartQt(0);
    StartQt(1, only123);
    EXPECT_EQ(SendQt(1, Frame(0x1)), 0);  // listen only
    ASSERT_EQ(SendQt(0, Frame(0x124, {}, 2)), 1);
    ASSERT_EQ(SendQt(0, Frame(0x123, {}, 2)), 1);

    // Device 0 gets both of its own frames back, in send order.
    const auto own = ReceiveQt(0, 2);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].id, 0x123u);
    const auto filtered = ReceiveQt(1, 1);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].id, 0x123u);
}

TEST_F(QtCanBusTest, ResetChannelStopsReceptionAndStartsAgain)
{
    StartQt(0);
    StartQt(1);
    // Three rounds show that a channel can be stopped and started again more than once. The 50 ms
    // Receive returning 0 shows that nothing arrives while the channel is reset.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(lib().ResetCAN(kQtType, 1, 0), 1u);
        CanFrame frame{};
        EXPECT_EQ(lib().Receive(kQtType, 1, 0, &frame, 1, 50), 0);
        ASSERT_EQ(lib().StartCAN(kQtType, 1, 0), 1u);
        // The start returned once the device had connected: its first frame goes out.
        ASSERT_EQ(SendQt(1, Frame(0x66)), 1);
        ASSERT_EQ(SendQt(0, Frame(0x55)), 1);
        const auto restarted = ReceiveQt(1, 1);
        ASSERT_EQ(restarted.size(), 1u);
        EXPECT_EQ(restarted[0].id, 0x55u);
        // Device 0 receives the 0x66 frame that device 1 sent after it restarted.
        EXPECT_EQ(ReceiveQt(0, 1).size(), 1u);
    }
    EXPECT_EQ(lib().CloseDevice(kQtType, 1), 1u);
    EXPECT_EQ(lib().CloseDevice(kQtType, 0), 1u);
}

TEST_F(QtCanBusTest, StartFailsWhenTheDeviceNeverConnects)
{
    ASSERT_EQ(lib().OpenDevice(kQtType, 2, 0), 1u);
    const CanInitConfig config = Config1M();
    ASSERT_EQ(lib().InitCAN(kQtType, 2, 0, &config), 1u);
    // The TEST-NET-1 connection never completes, so StartCAN waits out the connection time-out and
    // then fails. Transmit is then refused too.
    EXPECT_EQ(lib().StartCAN(kQtType, 2, 0), 0u);  // after the connection time-out
    const CanFrame frame = Frame(0x1);
    EXPECT_EQ(lib().Transmit(kQtType, 2, 0, &frame, 1), 0);
}

TEST_F(QtCanBusTest, BoardInfoNamesThePluginAndTheInterfaces)
{
    ASSERT_EQ(lib().OpenDevice(kQtType, 0, 0), 1u);
    CanBoardInfo info{};
    ASSERT_EQ(lib().ReadBoardInfo(kQtType, 0, &info), 1u);
    EXPECT_EQ(info.canCount, 2);
    EXPECT_STREQ(info.serial, "virtualcan-0");
    // The port varies from run to run, so rfind at position 0 checks only that hwType starts with
    // the plug-in name and the URL prefix.
    EXPECT_EQ(std::string(info.hwType).rfind("virtualcan: tcp://127.0.0.1:", 0), 0u) << info.hwType;
}

TEST_F(QtCanBusTest, ChannelWithoutInterfaceAndUnknownPluginFail)
{
    ASSERT_EQ(lib().OpenDevice(kQtType, 0, 0), 1u);
    const CanInitConfig config = Config1M();
    // Device 0 has no interface for channel 1, so both init and start fail even though the device
    // opened.
    EXPECT_EQ(lib().InitCAN(kQtType, 0, 1, &config), 0u);
    EXPECT_EQ(lib().StartCAN(kQtType, 0, 1), 0u);
    EXPECT_EQ(lib().OpenDevice(23, 0, 0), 0u);
}

struct ErrorFrameCase {
    const char* name;
    uint32_t errors;
    // These are the raw bytes of the error frame; some cases give fewer than eight bytes or none
    // at all.
    QByteArray payload;
    CanErrorInfo expected;
};

// Makes gtest print the case's name instead of dumping the struct's bytes.
void PrintTo(const ErrorFrameCase& c, std::ostream* os) { *os << c.name; }

class ErrorFrameTest : public ::testing::TestWithParam<ErrorFrameCase> {};

TEST_P(ErrorFrameTest, BecomesAnErrorRecord)
{
    // Only code, the three passive bytes and arbLost are compared; other fields of the record are
    // not checked.
    const CanErrorInfo record = ErrorRecordFromErrorFrame(GetParam().errors, GetParam().payload);
    EXPECT_EQ(record.code, GetParam().expected.code);
    EXPECT_EQ(record.passive[0], GetParam().expected.passive[0]);
    EXPECT_EQ(record.passive[1], GetParam().expected.passive[1]);
    EXPECT_EQ(record.passive[2], GetParam().expected.passive[2]);
    EXPECT_EQ(record.arbLost, GetParam().expected.arbLost);
}

// Builds the array byte by byte so that values above 127, such as 130, go in without narrowing
// casts at each use.
QByteArray Bytes(std::initializer_list<uint8_t> bytes)
{
    QByteArray array;
    for (uint8_t b : bytes) array.append(static_cast<char>(b));
    return array;
}

// The warning case has a two-byte payload and bus_off an empty one, so the conversion must handle
// short payloads. A controller restart yields a record with code 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorFrameTest,
    ::testing::Values(
        ErrorFrameCase{"ack", QCanBusFrame::MissingAcknowledgmentError, Bytes({0, 0, 0, 0, 0, 0, 0, 8}),
                       {kBusError, {kEccAckError, 0, 8}, 0}},
        ErrorFrameCase{"stuff_while_receiving", QCanBusFrame::ProtocolViolationError,
                       Bytes({0, 0, 0x04, 0x02, 0, 0, 5, 0}), {kBusError, {0xA2, 5, 0}, 0}},
        ErrorFrameCase{"bit_while_sending", QCanBusFrame::ProtocolViolationError,
                       Bytes({0, 0, 0x81, 0x0A, 0, 0, 0, 16}), {kBusError, {0x0A, 0, 16}, 0}},
        ErrorFrameCase{"arbitration", QCanBusFrame::LostArbitrationError, Bytes({0x25, 0, 0, 0, 0, 0, 0, 0}),
                       {kArbitrationLost, {0, 0, 0}, 0x05}},
        ErrorFrameCase{"controller_passive_and_overflow", QCanBusFrame::ControllerError,
                       Bytes({0, 0x21, 0, 0, 0, 0, 130, 0}), {kFifoOverflow | kErrorPassive, {0, 130, 0}, 0}},
        ErrorFrameCase{"warning", QCanBusFrame::ControllerError, Bytes({0, 0x08}), {kErrorWarning, {0, 0, 0}, 0}},
        ErrorFrameCase{"bus_off", QCanBusFrame::BusOffError, QByteArray(), {kBusOff, {0, 0, 0}, 0}},
        ErrorFrameCase{"restart_is_no_error", QCanBusFrame::ControllerRestartError, Bytes({0, 0, 0, 0, 0, 0, 0, 0}),
                       {0, {0, 0, 0}, 0}}));

}  // namespace
}  // namespace ferrolink::testing
