// The texts of the host's windows in both languages and the traffic table's cells.
#include "HostTexts.h"

#include <gtest/gtest.h>

using namespace morkett;

namespace {

// 12345678901 is above 2^32, so the count cell has to print it without truncation.
IdentifierRow Row(uint32_t id, bool extended, std::initializer_list<uint8_t> data, bool remote = false)
{
    IdentifierRow row;
    row.id = id;
    row.extended = extended;
    row.count = 12345678901ull;
    row.perSecond = 250;
    row.last.isRemote = remote;
    row.last.dataLen = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), row.last.data);
    return row;
}

TEST(HostTexts, ChineseOnlyForLanguageFour)
{
    EXPECT_STREQ(GetText(HostText::RecorderCaption, kLanguageChinese), "实时保存");
    EXPECT_STREQ(GetText(HostText::RecorderCaption, kLanguageEnglish), "Real-time recording");
    // Language 0 is neither constant, and it still gets the English text.
    EXPECT_STREQ(GetText(HostText::Standard, 0), "Standard");
}

// `cells` holds the expected text of each column, in column order.
struct CellCase {
    const char* name;
    IdentifierRow row;
    int language;
    std::array<const char*, kTrafficColumns> cells;
};

// gtest uses this for the case's description, showing its name rather than the struct's bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class IdentifierCells : public testing::TestWithParam<CellCase> {};

TEST_P(IdentifierCells, ShowTheRowAsTheChannelWindowShowsFrames)
{
    const CellCase& c = GetParam();
    for (int column = 0; column < kTrafficColumns; ++column)
        EXPECT_EQ(IdentifierCell(c.row, column, c.language), c.cells[column]) << "column " << column;
}

// Ids are shown as "0x" plus eight hex digits, even for standard 0x7ff. Data bytes are two
// lower-case hex digits joined by spaces. A remote frame shows "Remote" whatever its length. A
// frame with no data shows an empty cell.
INSTANTIATE_TEST_SUITE_P(
    Rows, IdentifierCells,
    testing::Values(
        CellCase{"standard_chinese", Row(0x7ff, false, {0x01, 0xab, 0xff}), kLanguageChinese,
                 {"0x000007ff", "标准帧", "12345678901", "250", "01 ab ff"}},
        CellCase{"extended_english", Row(0x1abcdef0, true, {1, 2, 3, 4, 5, 6, 7, 8}), kLanguageEnglish,
                 {"0x1abcdef0", "Extended", "12345678901", "250", "01 02 03 04 05 06 07 08"}},
        CellCase{"remote", Row(0x12, false, {1, 2}, true), kLanguageEnglish,
                 {"0x00000012", "Standard", "12345678901", "250", "Remote"}},
        CellCase{"no_data", Row(0x12, false, {}), kLanguageChinese, {"0x00000012", "标准帧", "12345678901", "250", ""}}),
    [](const auto& info) { return info.param.name; });

TEST(HostTexts, LengthAboveEightShowsEightBytes)
{
    // The data holds eight bytes, but the length claims 15; only the first eight bytes are shown.
    IdentifierRow row = Row(1, false, {1, 2, 3, 4, 5, 6, 7, 8});
    row.last.dataLen = 15;
    EXPECT_EQ(IdentifierCell(row, kColumnData, kLanguageEnglish), "01 02 03 04 05 06 07 08");
}

TEST(HostTexts, UntabledRowNamesItselfAndCounts)
{
    // The catch-all row puts its own name in the id column, its count in the count column, and
    // leaves the data column empty.
    EXPECT_EQ(UntabledCell(91808, kColumnId, kLanguageEnglish), "Other IDs");
    EXPECT_EQ(UntabledCell(91808, kColumnCount, kLanguageEnglish), "91808");
    EXPECT_EQ(UntabledCell(91808, kColumnData, kLanguageEnglish), "");
}

// A null `framesSaved` means the recording kept none of its frames. `fileKept` then decides
// whether the sentence about an existing file of the same name is added.
struct FailedRecordingCase {
    const char* label;
    std::optional<uint64_t> framesSaved;
    bool fileKept;
    const char* reason;
    int language;
    const char* text;
};

void PrintTo(const FailedRecordingCase& c, std::ostream* os)
{
    *os << c.label;
}

class FailedRecording : public testing::TestWithParam<FailedRecordingCase> {};

// As written, a recording dropped where no file had its name said that the file of the name was
// kept.
TEST_P(FailedRecording, NamesTheFileWhatItHoldsAndTheReason)
{
    const FailedRecordingCase& c = GetParam();
    // The reason always follows the message after a newline.
    EXPECT_EQ(RecordingFailedText("/data/a.can", c.framesSaved, c.fileKept, c.reason, c.language), c.text);
}

// With a frame count the text states the count, and `fileKept` is false there. Without a count,
// only the `fileKept` cases mention the existing file.
INSTANTIATE_TEST_SUITE_P(
    Texts, FailedRecording,
    testing::Values(
        FailedRecordingCase{"frames_saved_english", 42, false, "cannot write to the file: No space left on device",
                            kLanguageEnglish,
                            "Writing to the file /data/a.can failed; the recording has stopped (42 frames written).\n"
                            "cannot write to the file: No space left on device"},
        FailedRecordingCase{"frames_saved_chinese", 7, false, "x", kLanguageChinese,
                            "写入文件 /data/a.can 失败，实时保存已停止（已写入 7 帧）。\nx"},
        FailedRecordingCase{"dropped_file_kept_english", std::nullopt, true, "x", kLanguageEnglish,
                            "Writing to the file /data/a.can failed; the recording has stopped and none of its frames "
                            "were saved. Any existing file of that name is kept unchanged.\nx"},
        FailedRecordingCase{"dropped_file_kept_chinese", std::nullopt, true, "x", kLanguageChinese,
                            "写入文件 /data/a.can 失败，实时保存已停止，未保存任何帧；已有的同名文件保持不变。\nx"},
        FailedRecordingCase{"dropped_no_file_english", std::nullopt, false, "x", kLanguageEnglish,
                            "Writing to the file /data/a.can failed; the recording has stopped and none of its frames "
                            "were saved.\nx"},
        FailedRecordingCase{"dropped_no_file_chinese", std::nullopt, false, "x", kLanguageChinese,
                            "写入文件 /data/a.can 失败，实时保存已停止，未保存任何帧。\nx"}),
    [](const auto& info) { return info.param.label; });

TEST(HostTexts, RecordingNotStartedNamesTheFileAndTheReasonInEachLanguage)
{
    // When creating the file fails, the text says the recording has not started rather than that
    // it stopped.
    EXPECT_EQ(RecordingNotStartedText("/data/a.can", "x", kLanguageChinese),
              "无法创建文件 /data/a.can，实时保存未开始。\nx");
    EXPECT_EQ(RecordingNotStartedText("/data/a.can", "x", kLanguageEnglish),
              "The file /data/a.can cannot be created; the recording has not started.\nx");
}

TEST(HostTexts, LoadAndBitRate)
{
    // "—" means no figure. 99.96 rounds at one decimal to "100.0%". A bit rate of 0 also shows
    // "—". 500000 becomes "500 kbit/s", while 33333 stays in bit/s rather than becoming a fraction
    // of kbit/s.
    EXPECT_EQ(LoadText(std::nullopt), "—");
    EXPECT_EQ(LoadText(27.0), "27.0%");
    EXPECT_EQ(LoadText(99.96), "100.0%");
    EXPECT_EQ(BitRateText(0), "—");
    EXPECT_EQ(BitRateText(500000), "500 kbit/s");
    EXPECT_EQ(BitRateText(33333), "33333 bit/s");
}

}  // namespace
