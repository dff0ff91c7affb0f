// The engine transmitting onto the virtual bus, where a second channel receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "PellixBus.h"
#include "PellixFiles.h"
#include "ReaderReplay.h"

using namespace pellixtest;

namespace {

struct Result {
    bool ok;
    uint64_t amount;
    bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) { *os << (r.ok ? "ok " : "failed ") << r.amount; }

// Stands in for the file-sender window: counts down and records what the engine reports.
class ResultWindow : public CPellix::IOnSendResultListener {
public:
    void OnSendResult(bool ok, uint64_t amount) override
    {
        results.push_back({ok, amount});
        if (ok && amount > 0) remaining -= std::min(amount, remaining);
    }

    uint64_t remaining = 0;
    std::vector<Result> results;
};

class SendBatchOnBus : public testing::Test {
protected:
    void StartBoth(uint8_t senderMode = 0)
    {
        StartChannel(kSender, senderMode);
        StartChannel(kReceiver, 0);
    }

    void Open(FileKind kind, const std::string& bytes, uint32_t framesPerSend, const char* name)
    {
        window_.remaining = replay_.Open(kind, bytes, framesPerSend, {}, name).value_or(0);
        replay_.engine().SetListener(&window_);
    }

    // Sends batch after batch as the window's send thread does, until the engine reports
    // the end or a failure. Gives the frames the readers built, in order.
    std::vector<CanFrame> SendAll()
    {
        std::vector<CanFrame> read;
        for (int round = 0; round < 10000; ++round) {
            replay_.engine().SendBatch(window_.remaining, kDeviceType, kDeviceIndex, kSender);
            if (!window_.results.back().ok || window_.results.back().amount == 0) return read;
            const std::vector<CanFrame>& batch = replay_.groups().First()->frames;
            read.insert(read.end(), batch.begin(), batch.end());
        }
        ADD_FAILURE() << "the send does not come to an end";
        return read;
    }

    OpenDevice device_;
    ReaderReplay replay_;
    ResultWindow window_;
};

struct BusCase {
    const char* name;
    FileKind kind;
    std::string bytes;
    const char* fileName;
    uint32_t framesPerSend;
    std::vector<Result> results;
    std::size_t frameCount;
};

void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

class SendBatchReplay : public SendBatchOnBus, public testing::WithParamInterface<BusCase> {};

TEST_P(SendBatchReplay, SecondChannelReceivesExactlyTheFramesRead)
{
    const BusCase& c = GetParam();
    StartBoth();
    Open(c.kind, c.bytes, c.framesPerSend, c.fileName);
    const std::vector<CanFrame> read = SendAll();
    EXPECT_EQ(window_.results, c.results);
    EXPECT_EQ(read.size(), c.frameCount);
    ExpectSameOnTheWire(Received(), read);
}

std::string Bytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(0xA0 + i);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SendBatchReplay,
    testing::Values(
        BusCase{"common_twenty_bytes", CommonFile, Bytes(20), "raw.bin", 10, {{true, 20}, {true, 0}}, 3},
        BusCase{"common_one_frame_per_send", CommonFile, Bytes(9), "raw.bin", 1,
                {{true, 8}, {true, 1}, {true, 0}}, 2},
        BusCase{"can_records_from_the_end", OrbicaCanFile, OrbicaFile(25, 7), "data.can", 10,
                {{true, 10}, {true, 10}, {true, 5}, {true, 0}}, 25},
        BusCase{"text_lines_without_frames", FrameTextFile,
                TextSave("0 t 0x11 数据帧 标准帧 1 01\r\nshort line\r\n\r\n0 t 0x12 数据帧 标准帧 1 02\r\n"),
                "save.txt", 2, {{true, 41}, {true, 31}, {true, 0}}, 2}),
    [](const auto& info) { return info.param.name; });

// The main program's text save, written by hand in its layout: a title line, then per frame
// the row, two tabs, direction, the time and the identifier right-aligned in ten characters,
// format, type, length and the data pairs each with a blank; code page 936, CR LF.
TEST_F(SendBatchOnBus, TextSaveOfTheMainProgramReplaysItsFrames)
{
    const std::string save = TextSave(
        "0\t\t接收   09:05:07.042.0          0x00000123  数据帧  标准帧  0x02       01 02 \r\n"
        "1\t\t发送           无          0x1abcdef0  数据帧  扩展帧  0x08       00 11 22 33 44 55 66 77 \r\n"
        "2\t\t接收   0x00001234          0x000007ff  远程帧  标准帧  0x08       \r\n"
        "3\t\t发送   09:05:07.043.0          0x00000000  远程帧  扩展帧  0x00       \r\n"
        "4\t\t接收   09:05:07.044.0          0x00000001  数据帧  标准帧  0x00       \r\n");
    const std::vector<CanFrame> saved{
        DataFrame(0x123, false, {1, 2}),
        DataFrame(0x1ABCDEF0, true, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}),
        MakeFrame(0x7FF, true, false, {}, 8),
        MakeFrame(0, true, true, {}, 0),
        DataFrame(1, false, {}),
    };
    StartBoth();
    Open(FrameTextFile, save, 3, "frames.txt");
    EXPECT_EQ(window_.remaining, save.size() - kit::Utf8ToGbk(kTitleLine).size());
    SendAll();
    EXPECT_EQ(window_.remaining, 0u);
    EXPECT_EQ(window_.results.back(), (Result{true, 0}));
    ExpectSameOnTheWire(Received(), saved);
}

TEST_F(SendBatchOnBus, ChannelThatRefusesFramesEndsTheSendAsFailed)
{
    StartBoth(/*listen-only sender*/ 1);
    Open(CommonFile, Bytes(40), 2, "raw.bin");
    SendAll();
    EXPECT_EQ(window_.results, std::vector<Result>({{false, 0}}));
    EXPECT_EQ(window_.remaining, 40u);
    EXPECT_TRUE(Received().empty());
}

TEST_F(SendBatchOnBus, BatchNobodyCanAcknowledgeEndsTheSendAsFailed)
{
    // The only other node is at another bit rate: the unpaced bus takes none of the batch.
    StartChannel(kSender, 0);
    StartChannel(kReceiver, 0, kBtr1For500k);
    Open(CommonFile, Bytes(8 * 100), 100, "raw.bin");
    SendAll();
    EXPECT_EQ(window_.results, std::vector<Result>({{false, 0}}));
}

// The file is cut short after the first batch: what the reader still gets from its buffer is
// sent, then the send ends as failed, never as complete with the counted bytes unsent.
TEST_F(SendBatchOnBus, FileThatShrinksDuringTheSendEndsItAsFailed)
{
    constexpr std::size_t kFileBytes = 64 * 1024;
    StartBoth();
    Open(CommonFile, Bytes(kFileBytes), 100, "raw.bin");
    replay_.engine().SendBatch(window_.remaining, kDeviceType, kDeviceIndex, kSender);
    ASSERT_EQ(window_.results, std::vector<Result>({{true, 800}}));
    std::filesystem::resize_file(replay_.path(), 1000);

    const std::vector<CanFrame> read = SendAll();
    EXPECT_EQ(window_.results.back(), (Result{false, 0}));
    EXPECT_GT(window_.remaining, 0u);
    EXPECT_EQ(std::count(window_.results.begin(), window_.results.end(), Result{true, 0}), 0);
    EXPECT_EQ(Received().size(), 100 + read.size());
}

TEST_F(SendBatchOnBus, FileEmptiedBeforeTheFirstBatchEndsTheSendAsFailed)
{
    StartBoth();
    Open(OrbicaCanFile, OrbicaFile(30), 10, "data.can");
    std::filesystem::resize_file(replay_.path(), 0);
    SendAll();
    EXPECT_EQ(window_.results, std::vector<Result>({{false, 0}}));
    EXPECT_TRUE(Received().empty());
}

TEST_F(SendBatchOnBus, NothingLeftReadsAndSendsNothing)
{
    StartBoth();
    Open(OrbicaCanFile, OrbicaFile(3), 10, "data.can");
    replay_.engine().SendBatch(0, kDeviceType, kDeviceIndex, kSender);
    EXPECT_EQ(window_.results, std::vector<Result>({{true, 0}}));
    EXPECT_TRUE(replay_.groups().First()->frames.empty());
    EXPECT_TRUE(Received().empty());
}

TEST_F(SendBatchOnBus, SendTypeOfTheTemplateReachesTheLibrary)
{
    StartBoth();
    CanFrame selfReception{};
    selfReception.sendType = 2;
    replay_.Open(OrbicaCanFile, OrbicaFile(4), 10, selfReception, "data.can");
    replay_.engine().SetListener(&window_);
    replay_.engine().SendBatch(4, kDeviceType, kDeviceIndex, kSender);
    EXPECT_EQ(window_.results, std::vector<Result>({{true, 4}}));
    // Self-reception: the sender hears its own frames, which it does only for send type 2.
    std::vector<CanFrame> own(10);
    EXPECT_EQ(VCI_Receive(kDeviceType, kDeviceIndex, kSender, own.data(), 10, 0), 4);
    EXPECT_EQ(Received().size(), 4u);
}

}  // namespace
