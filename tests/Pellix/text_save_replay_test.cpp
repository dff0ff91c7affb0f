// A text save written by the main program's own list saving, replayed by the file-sender
// window, arrives as the frames the list held.
#include "CycleBuffer.h"
#include "FileSendFixture.h"
#include "FrameFiles.h"
#include "Resources.h"
#include "TimedFrame.h"
#include "kit/codec.h"
#include "kit/resources.h"
#include "name_share/XTPResourceManagerXMLEx.h"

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

// The language the main program saved in: its built-in Chinese, or a shipped language file.
struct SaveLanguage {
    const char* name;
    int languageSel;
    const char* languageFile;  // nullptr: the built-in texts
    const char* dataWord;      // as the save writes it
};

void PrintTo(const SaveLanguage& c, std::ostream* os)
{
    *os << c.name;
}

class TextSaveReplay : public FileSendTest, public testing::WithParamInterface<SaveLanguage> {
protected:
    ~TextSaveReplay() override { kit::SetResourceManager(nullptr); }
};

TEST_P(TextSaveReplay, FramesOfTheMainProgramsSaveArriveAsTheyWereListed)
{
    const SaveLanguage& language = GetParam();
    ASSERT_TRUE(LoadKorvaneResources());
    if (language.languageFile) {
        const std::string file = std::string(KORVANE_SOURCE_DIR) + "/dist/language/" + language.languageFile;
        ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(file)));
    }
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
    const korvane::FrameTexts texts = korvane::ToGbk(korvane::CachedFrameTexts(language.languageSel));
    ASSERT_EQ(texts.dataFrame, kit::Utf8ToGbk(language.dataWord));
    const korvane::FrameCellFormatter formatter(texts, korvane::DisplaySettings{});
    const std::string path = dir.file("frames.txt");
    ASSERT_EQ(korvane::WriteFrameFile(path, ring, formatter), kit::SaveResult::Saved);

    StartSend(path, FrameTextFile, "4");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{"发送完成"});
    ExpectSameOnTheWire(Receive(listed.size()), listed);
    EXPECT_TRUE(Received().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, TextSaveReplay,
                         testing::Values(SaveLanguage{"chinese", 0, nullptr, "数据帧"},
                                         SaveLanguage{"english", 1, "English.xml", "Data"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
