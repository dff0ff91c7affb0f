// The file-sender window on the virtual device as the program folder ships it: a bus paced at
// its bit rate whose transmit waits for room in the channel's transmit queue. A file offered
// faster than the bus carries it still arrives whole; a file sent with nobody to acknowledge
// fills the queue and ends as failed.
#include "FileSendFixture.h"
#include "frame_bits.h"

using namespace pellixtest;

namespace {

// 8-byte standard frames with identifier 0 and mostly zero data need the most stuff bits, so the
// bus carries fewer of them than the window's defaults offer (ten a millisecond or so) and the
// transmit queue fills. Frame i carries i in its first two bytes.
std::vector<CanFrame> SlowFrames(uint32_t count)
{
    std::vector<CanFrame> frames;
    for (uint32_t i = 0; i < count; ++i) {
        frames.push_back(DataFrame(0, false, {uint8_t(i >> 8), uint8_t(i), 0, 0, 0, 0, 0, 0}));
    }
    return frames;
}

// How long the 1 Mbit/s bus takes to carry frames, back to back.
std::chrono::milliseconds BusTime(const std::vector<CanFrame>& frames)
{
    uint64_t bits = 0;
    for (const CanFrame& frame : frames) bits += ferrolink::FrameBits(frame);
    return std::chrono::milliseconds(bits / 1000);
}

std::string CanFileOf(const std::vector<CanFrame>& frames)
{
    std::string bytes = kOrbicaHeader;
    for (const CanFrame& frame : frames) bytes += RecordBytes(frame);
    return bytes;
}

struct PacedCase {
    const char* name;
    const char* framesPerSend;  // with the pause; nullptr: as the window starts
    const char* pause;
};

void PrintTo(const PacedCase& c, std::ostream* os) { *os << c.name; }

class PacedBus : public FileSendTest, public testing::WithParamInterface<PacedCase> {};

TEST_P(PacedBus, FileOfferedFasterThanTheBusCarriesArrivesWhole)
{
    const PacedCase& c = GetParam();
    const std::vector<CanFrame> frames = SlowFrames(15000);
    Type(window, IDC_FILE_PATH, File("slow.can", CanFileOf(frames)));
    if (c.framesPerSend) {
        Type(window, IDC_FRAMES_PER_SEND, c.framesPerSend);
        Type(window, IDC_PAUSE, c.pause);
    }
    Click(window, IDC_SEND);
    ASSERT_TRUE(window->IsSending());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{"发送完成"});
    // The send ends once the bus has taken the last frames into its transmit queue: they
    // arrive within the bus's time for the file, and the margin covers a loaded machine.
    ExpectSameOnTheWire(Receive(frames.size(), BusTime(frames) + testsupport::kWaitLimit), frames);
    EXPECT_TRUE(Received().empty());
}

// Nobody acknowledges: the channel repeats its first frame and its transmit queue stays full, so
// the batch that finds no room within the library's wait ends the send with "发送失败". A node
// that then acknowledges receives the frames that waited, in order.
TEST_F(FileSendTest, ALoneSenderFillsItsQueueAndTheSendEndsAsFailed)
{
    ASSERT_EQ(VCI_ResetCAN(kDeviceType, kDeviceIndex, kReceiver), 1u);
    const std::vector<CanFrame> frames = SlowFrames(1500);
    StartSend(File("lone.can", CanFileOf(frames)), OrbicaCanFile, "30", "0");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{"发送失败"});
    EXPECT_FALSE(Shown(IDC_PROGRESS));

    StartChannel(kReceiver);
    constexpr std::ptrdiff_t kTransmitQueue = 1000;  // frames, as ferrolink.ini tells
    const std::vector<CanFrame> waited(frames.begin(), frames.begin() + kTransmitQueue);
    ExpectSameOnTheWire(Receive(waited.size(), BusTime(waited) + testsupport::kWaitLimit), waited);
    EXPECT_TRUE(Received().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, PacedBus,
                         testing::Values(PacedCase{"defaults", nullptr, nullptr},
                                         PacedCase{"hundred_without_pause", "100", "0"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
