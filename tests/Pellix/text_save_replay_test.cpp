// A text save written by the main program's own list saving, replayed by the file-sender
// window, arrives as the frames the list held.
#include "CycleBuffer.h"
#include "FileSendFixture.h"
#include "FrameFiles.h"
#include "Resources.h"
#include "TimedFrame.h"

using namespace pellixtest;

namespace {

_TM_OBJ Stored(CanFrame frame, uint8_t sendType, uint16_t millisecond)
{
    _TM_OBJ item{};
    item.time.wHour = 9;
    item.time.wMinute = 5;
    item.time.wSecond = 7;
    item.time.wMilliseconds = millisecond;
    frame.sendType = sendType;
    frame.hasTimestamp = 1;
    frame.timestamp = 1000u + millisecond;
    item.frame = frame;
    return item;
}

using TextSaveReplay = FileSendTest;

TEST_F(TextSaveReplay, FramesOfTheMainProgramsSaveArriveAsTheyWereListed)
{
    ASSERT_TRUE(LoadKorvaneResources());
    const std::vector<CanFrame> listed{
        DataFrame(0x123, false, {0x01, 0x02}),
        DataFrame(0x1ABCDEF0, true, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}),
        MakeFrame(0x7FF, true, false, {}, 8),
        MakeFrame(0x18FF0001, true, true, {}, 0),
        DataFrame(0x001, false, {}),
        DataFrame(0x2A, false, {0xFF, 0xFE, 0xFD}),
    };
    CCycleBuffer<_TM_OBJ> ring;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // Received and transmitted rows alternate, as a channel window lists them.
        const _TM_OBJ item = Stored(listed[i], i % 2 ? 0 : korvane::kReceivedSendType, static_cast<uint16_t>(i));
        ring.Append(&item, 1);
    }
    const korvane::FrameTexts texts = korvane::ToGbk(korvane::CachedFrameTexts(0));
    const korvane::FrameCellFormatter formatter(texts, korvane::DisplaySettings{});
    const std::string path = dir.file("frames.txt");
    ASSERT_TRUE(korvane::WriteFrameFile(path, ring, formatter));

    StartSend(path, FrameTextFile, "4");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"发送完成"});
    ExpectSameOnTheWire(Receive(listed.size()), listed);
    EXPECT_TRUE(Received().empty());
}

}  // namespace
