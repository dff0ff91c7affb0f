/*
 * Drives CPellix's three readers through ReaderReplay and CInputFile with files built in memory:
 * common files cut into 8-byte frames, record files located from their end, and frame text saves
 * parsed line by line. Each parameterised suite opens bytes as one kind with a batch size and a
 * template frame, replays every batch, then compares frames per batch, frame contents and the
 * amounts consumed. Count cases pin which files each kind accepts and the count a send starts
 * from. Line, block and sparse-file tests pin CInputFile and counts beyond 32 bits, and SplitLine
 * and ParseLine are called directly.
 */
#include <gtest/gtest.h>

#include "PellixFiles.h"
#include "ReaderReplay.h"

using namespace pellixtest;

namespace {

// Every template carries this send type, and each suite checks that it reaches every frame built.
constexpr uint8_t kSendType = 2;

// Common-file frames are expected to keep the template's id and extended flag; the record and text
// suites expect only the send type to carry over, because their frames keep their own ids.
CanFrame Template(uint32_t id, bool extended)
{
    CanFrame frame{};
    frame.id = id;
    frame.sendType = kSendType;
    frame.isExtended = extended;
    return frame;
}

// Reduces a replay to its frame count per batch, so a case can state its batching as, say, {4, 4,
// 4, 1}.
std::vector<std::size_t> BatchSizes(const std::vector<Batch>& batches)
{
    std::vector<std::size_t> sizes;
    for (const Batch& batch : batches) sizes.push_back(batch.frames.size());
    return sizes;
}

// ---- CommonFile: raw bytes, 8 to a frame

struct CommonCase {
    const char* name;
    std::size_t fileSize;
    uint32_t framesPerSend;
    // Frames in each batch: the file makes fileSize / 8 frames rounded up, split into batches of
    // framesPerSend. For example, 100 bytes make 13 frames, so 4 per send gives {4, 4, 4, 1}.
    std::vector<std::size_t> batchSizes;
};

void PrintTo(const CommonCase& c, std::ostream* os) { *os << c.name; }

class CommonFileReader : public testing::TestWithParam<CommonCase> {};

TEST_P(CommonFileReader, SendsTheBytesInOrderWithTheTemplatesSettings)
{
    const CommonCase& c = GetParam();
    std::string bytes;
    // Byte i is i * 7 + 1 cut to a char, so neighbouring bytes differ and a skipped or reordered
    // frame shows when sent is compared with bytes.
    for (std::size_t i = 0; i < c.fileSize; ++i) bytes += static_cast<char>(i * 7 + 1);

    ReaderReplay replay;
    // For a common file, the count a send starts from is the file size in bytes.
    ASSERT_EQ(replay.Open(CommonFile, bytes, c.framesPerSend, Template(0x1ABCDEF0, true)), c.fileSize);
    const std::vector<Batch> batches = replay.ReadAll();
    EXPECT_EQ(BatchSizes(batches), c.batchSizes);

    std::string sent;
    for (const Batch& batch : batches) {
        uint32_t batchBytes = 0;
        for (const CanFrame& frame : batch.frames) {
            EXPECT_EQ(frame.id, 0x1ABCDEF0u);
            EXPECT_EQ(frame.sendType, kSendType);
            EXPECT_EQ(frame.isExtended, 1);
            EXPECT_EQ(frame.isRemote, 0);
            ASSERT_LE(frame.dataLen, 8);
            sent.append(reinterpret_cast<const char*>(frame.data), frame.dataLen);
            batchBytes += frame.dataLen;
            // A frame must be full while bytes remain after it; only the last frame carries the
            // remainder, e.g. 17 bytes give 8, 8 and 1.
            if (sent.size() < bytes.size()) {
                EXPECT_EQ(frame.dataLen, 8) << "only the last frame is short";
            }
        }
        // For this kind, a batch's amount is counted in bytes: the sum of its frames' data
        // lengths.
        EXPECT_EQ(batch.amount, batchBytes);
    }
    EXPECT_EQ(sent, bytes);
    EXPECT_EQ(replay.remaining(), 0u);
}

// Twenty bytes make frames of 8, 8 and 4 in one batch of up to ten; 160 bytes make 20 frames, so
// two full batches; an empty file yields no batch at all.
INSTANTIATE_TEST_SUITE_P(Files, CommonFileReader,
                         testing::Values(CommonCase{"twenty_bytes_ten_per_send", 20, 10, {3}},
                                         CommonCase{"hundred_sixty_bytes", 160, 10, {10, 10}},
                                         CommonCase{"one_byte", 1, 10, {1}},
                                         CommonCase{"one_frame_per_send", 17, 1, {1, 1, 1}},
                                         CommonCase{"partial_second_batch", 100, 4, {4, 4, 4, 1}},
                                         CommonCase{"empty_file_sends_nothing", 0, 10, {}}),
                         [](const auto& info) { return info.param.name; });

TEST(CommonFileReaderEnd, FileShorterThanCountedStopsAtTheEnd)
{
    ReaderReplay replay;
    replay.Open(CommonFile, std::string(12, 'x'), 10);
    // The count claims 400 bytes, but the file holds 12: the first batch gets 8 + 4 bytes in 2
    // frames.
    EXPECT_EQ(replay.engine().ReadCommon(400), 12u);
    EXPECT_EQ(BatchSizes({{0, replay.groups().First()->frames}}), std::vector<std::size_t>({2}));
    // At end of file the next read returns 0 and leaves the group with no frames, the amount on
    // which a replay loop stops.
    EXPECT_EQ(replay.engine().ReadCommon(388), 0u);
    EXPECT_TRUE(replay.groups().First()->frames.empty());
}

// ---- OrbicaCanFile: 24-byte records located from the end of the file

struct CanCase {
    const char* name;
    uint32_t records;
    // Bytes between the header and the first record. Records are located from the file's end, so
    // these are skipped: 23 surplus bytes with 4 records still count 4.
    std::size_t surplus;
    uint32_t framesPerSend;
    std::vector<std::size_t> batchSizes;
};

void PrintTo(const CanCase& c, std::ostream* os) { *os << c.name; }

class OrbicaCanReader : public testing::TestWithParam<CanCase> {};

TEST_P(OrbicaCanReader, SendsTheRecordsWithTheTemplatesSendType)
{
    const CanCase& c = GetParam();
    ReaderReplay replay;
    ASSERT_EQ(replay.Open(OrbicaCanFile, OrbicaFile(c.records, c.surplus), c.framesPerSend,
                          Template(0, false), "data.can"),
              c.records);
    const std::vector<Batch> batches = replay.ReadAll();
    EXPECT_EQ(BatchSizes(batches), c.batchSizes);

    std::vector<CanFrame> sent;
    for (const Batch& batch : batches) {
        // For this kind, the amount counts records, one per frame.
        EXPECT_EQ(batch.amount, batch.frames.size());
        sent.insert(sent.end(), batch.frames.begin(), batch.frames.end());
    }
    std::vector<CanFrame> expected;
    // The expected frames are the records themselves, with only the send type taken from the
    // template; its id 0 and standard flag replace nothing.
    for (uint32_t i = 0; i < c.records; ++i) expected.push_back(WithSendType(OrbicaRecord(i), kSendType));
    EXPECT_EQ(sent, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OrbicaCanReader,
    testing::Values(CanCase{"three_records_after_five_surplus_bytes", 3, 5, 10, {3}},
                    CanCase{"surplus_of_twenty_three_bytes", 4, 23, 3, {3, 1}},
                    CanCase{"three_batches", 25, 0, 10, {10, 10, 5}},
                    CanCase{"one_record_per_send", 2, 0, 1, {1, 1}},
                    CanCase{"header_only", 0, 0, 10, {}},
                    CanCase{"surplus_only", 0, 23, 10, {}}),
    [](const auto& info) { return info.param.name; });

TEST(OrbicaCanRecord, DataLengthAboveEightIsSentWithEightBytes)
{
    CanFrame record = OrbicaRecord(1);
    // The record stores 0xF3 as its length; the frame built from it is expected to hold 8, with
    // the record's id kept.
    record.dataLen = 0xF3;
    ReaderReplay replay;
    replay.Open(OrbicaCanFile, kOrbicaHeader + RecordBytes(record), 10, Template(0, false), "a.can");
    const std::vector<Batch> batches = replay.ReadAll();
    ASSERT_EQ(BatchSizes(batches), std::vector<std::size_t>({1}));
    EXPECT_EQ(batches[0].frames[0].dataLen, 8);
    EXPECT_EQ(batches[0].frames[0].id, record.id);
}

TEST(OrbicaCanRecord, CountLargerThanTheFileReadsNothing)
{
    ReaderReplay replay;
    replay.Open(OrbicaCanFile, OrbicaFile(2), 10, Template(0, false), "a.can");
    // Asked for 3 records where the file holds 2, the reader is expected to read none rather than
    // the 2 there are.
    EXPECT_EQ(replay.engine().ReadCan(3), 0u);
    EXPECT_TRUE(replay.groups().First()->frames.empty());
}

// ---- Which files each kind accepts, and the count it starts from

struct CountCase {
    const char* name;
    FileKind kind;
    std::string bytes;
    const char* fileName;
    // std::nullopt means the kind refuses the file; otherwise the count is in the kind's unit:
    // bytes, records, or bytes after the title line.
    std::optional<uint64_t> count;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class InputCount : public testing::TestWithParam<CountCase> {};

TEST_P(InputCount, AcceptsTheKindAndCountsInItsUnit)
{
    const CountCase& c = GetParam();
    ReaderReplay replay;
    EXPECT_EQ(replay.Open(c.kind, c.bytes, 10, {}, c.fileName), c.count);
}

// Text saves count the bytes after the title line: "title\r\nabc\r\n" gives 5, and a title without
// a line end gives 0. The path needs ".txt" in lower case somewhere, so "save.txt.bak" passes and
// "save.TXT" fails. A record file needs its exact header text with a NUL right after it and all
// header bytes present. The 47 surplus bytes hold one whole record of 24 plus 23 bytes, so the
// count is 2.
INSTANTIATE_TEST_SUITE_P(
    Files, InputCount,
    testing::Values(
        CountCase{"common_any_file", CommonFile, "\x01\x02\x03", "x.bin", 3},
        CountCase{"common_empty", CommonFile, "", "x", 0},
        CountCase{"can_header_and_records", OrbicaCanFile, OrbicaFile(2), "x.can", 2},
        CountCase{"can_surplus_ignored", OrbicaCanFile, OrbicaFile(1, 47), "x.can", 2},
        CountCase{"can_header_only", OrbicaCanFile, kOrbicaHeader, "x.can", 0},
        CountCase{"can_nul_not_right_after_text", OrbicaCanFile,
                  std::string("Quintra CAN Data!\0ab", 20) + std::string(24, '\0'), "x.can", std::nullopt},
        CountCase{"can_no_nul_in_header", OrbicaCanFile, "Quintra CAN Data1234" + std::string(24, '\0'),
                  "x.can", std::nullopt},
        CountCase{"can_short_text", OrbicaCanFile, std::string("Quintra CAN Dat\0abcd", 20), "x.can",
                  std::nullopt},
        CountCase{"can_wrong_text", OrbicaCanFile, std::string("quintra can data\0abc", 20), "x.can",
                  std::nullopt},
        CountCase{"can_short_header", OrbicaCanFile, kOrbicaHeader.substr(0, 19), "x.can", std::nullopt},
        CountCase{"can_one_byte", OrbicaCanFile, "Q", "x.can", std::nullopt},
        CountCase{"can_empty", OrbicaCanFile, "", "x.can", std::nullopt},
        CountCase{"text_after_title", FrameTextFile, "title\r\nabc\r\n", "save.txt", 5},
        CountCase{"text_path_contains_txt", FrameTextFile, "t\nab", "save.txt.bak", 2},
        CountCase{"text_title_only", FrameTextFile, "title\r\n", "save.txt", 0},
        CountCase{"text_title_without_line_end", FrameTextFile, "title", "save.txt", 0},
        CountCase{"text_empty", FrameTextFile, "", "save.txt", 0},
        CountCase{"text_upper_case_extension", FrameTextFile, "t\nab", "save.TXT", std::nullopt},
        CountCase{"text_other_extension", FrameTextFile, "t\nab", "save.csv", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// ---- FrameTextFile: one frame a line

struct TextCase {
    const char* name;
    std::string lines;  // after the title line, UTF-8
    uint32_t framesPerSend;
    // Expected frames per batch, without send types; the test fills those in before comparing.
    std::vector<std::vector<CanFrame>> batches;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class FrameTextReader : public testing::TestWithParam<TextCase> {};

TEST_P(FrameTextReader, ReadsTheFramesOfTheLines)
{
    const TextCase& c = GetParam();
    ReaderReplay replay;
    const std::string save = TextSave(c.lines);
    // The optional count is only checked for presence, so an accepted file counting 0 still
    // passes.
    ASSERT_TRUE(replay.Open(FrameTextFile, save, c.framesPerSend, Template(0, false)));
    const std::vector<Batch> batches = replay.ReadAll();

    std::vector<std::vector<CanFrame>> frames;
    uint32_t consumed = 0;
    for (const Batch& batch : batches) {
        // Only batches that consumed bytes are kept. A batch of bad lines consumes bytes yet holds
        // no frame, so it stays as an empty entry.
        if (batch.amount > 0) frames.push_back(batch.frames);
        consumed += batch.amount;
    }
    std::vector<std::vector<CanFrame>> expected = c.batches;
    for (auto& batch : expected) {
        for (CanFrame& frame : batch) frame.sendType = kSendType;
    }
    EXPECT_EQ(frames, expected);
    // Every byte after the title is consumed; a last line without a line feed counts one more.
    const uint32_t afterTitle = static_cast<uint32_t>(save.size() - kit::Utf8ToGbk(kTitleLine).size());
    EXPECT_EQ(consumed, afterTitle + (save.back() == '\n' ? 0 : 1));
}

// Only blanks split a line, so the index, tabs and direction form one token and the time or "无"
// forms the second; then come the id, type word, format word, length and data. The trailing "\r"
// becomes one more token, past the two data bytes the length asks for.
const char* const kLine1 = "0\t\t接收   09:05:07.042.0          0x00000123  数据帧  标准帧  0x02       01 02 \r\n";
const char* const kLine2 = "1\t\t发送           无          0x1abcdef0  数据帧  扩展帧  0x03       0a 0b 0c \r\n";
const CanFrame kFrame1 = DataFrame(0x123, false, {1, 2});
const CanFrame kFrame2 = DataFrame(0x1ABCDEF0, true, {0xA, 0xB, 0xC});

// A line of the frame below, padded with blanks to length bytes before its line end.
std::string PaddedLine(std::size_t length)
{
    std::string line = "0 t 0x7 Data Standard 1 5";
    // Sized to length - 1 so that, with the '\r' a read line keeps, the line is length bytes
    // before its '\n'. The length must exceed the 25 bytes of frame text, or resize cuts that
    // text.
    line.resize(length - 1, ' ');
    return line + "\r\n";
}
const CanFrame kPaddedFrame = DataFrame(7, false, {5});

// Bad lines still count toward the lines of a batch: with 2 per send, an empty line and kLine1
// give {kFrame1}, "garbage line" and an empty line give no frame, and kLine2 and kLine1 fill the
// third batch. Lower-case words read as remote extended. "zz" reads as id 0 and "1g" as 1. Length
// 0x102 wraps to 2, and 0x0c is cut to 8. With '\r' alone ending lines the file is one line: data
// token "5\r1" reads as 5, and nothing further is read.
INSTANTIATE_TEST_SUITE_P(
    Lines, FrameTextReader,
    testing::Values(
        TextCase{"one_frame_per_send", std::string(kLine1) + kLine2, 1, {{kFrame1}, {kFrame2}}},
        TextCase{"two_lines_one_batch", std::string(kLine1) + kLine2, 10, {{kFrame1, kFrame2}}},
        TextCase{"extended_data_three_bytes",
                 "5 t 0x10 数据帧 扩展帧 3 01 02 03\n",
                 5,
                 {{DataFrame(0x10, true, {1, 2, 3})}}},
        TextCase{"remote_frame_keeps_length",
                 "0\t\t发送 t 0x7ff 远程帧 标准帧 0x08 \r\n",
                 5,
                 {{MakeFrame(0x7FF, true, false, {}, 8)}}},
        TextCase{"english_data_standard", "0 t 0x55 Data Standard 0x01 aa\r\n", 5, {{DataFrame(0x55, false, {0xAA})}}},
        TextCase{
            "english_remote_extended", "0 t 0x55 Remote Extended 0x02\r\n", 5, {{MakeFrame(0x55, true, true, {}, 2)}}},
        TextCase{"unknown_words_read_as_remote_extended",
                 "0 t 0x55 data standard 0x01 aa\r\n",
                 5,
                 {{MakeFrame(0x55, true, true, {0xAA}, 1)}}},
        TextCase{"hex_reading_stops_at_non_digit",
                 "0 t zz 数据帧 标准帧 0x02 1g 0X2f\r\n",
                 5,
                 {{DataFrame(0, false, {1, 0x2F})}}},
        TextCase{"tabs_and_carriage_return_stay_in_tokens",
                 "0 t 0x1\t 数据帧 标准帧 0x01 7f\r\n",
                 5,
                 {{DataFrame(1, false, {0x7F})}}},
        TextCase{"length_above_eight_cut_to_eight",
                 "0 t 1 数据帧 标准帧 0x0c 1 2 3 4 5 6 7 8 9 a b c\r\n",
                 5,
                 {{DataFrame(1, false, {1, 2, 3, 4, 5, 6, 7, 8})}}},
        TextCase{"length_byte_wraps", "0 t 1 数据帧 标准帧 0x102 1 2 3\r\n", 5, {{DataFrame(1, false, {1, 2})}}},
        TextCase{
            "fewer_data_tokens_than_length", "0 t 1 数据帧 标准帧 0x05 1 2 \r\n", 5, {{DataFrame(1, false, {1, 2})}}},
        TextCase{"short_lines_give_no_frame_but_keep_lines_per_batch",
                 std::string("\r\n") + kLine1 + "garbage line\r\n" + "\n" + kLine2 + kLine1,
                 2,
                 {{kFrame1}, {}, {kFrame2, kFrame1}}},
        TextCase{"only_short_lines", "a b c\r\n\r\n   \r\n", 2, {{}, {}}},
        TextCase{"last_line_without_line_feed",
                 std::string(kLine1) + "2 t 0x9 数据帧 标准帧 0x00",
                 5,
                 {{kFrame1, DataFrame(9, false, {})}}},
        TextCase{"longest_line_read", PaddedLine(CPellix::kMaxFrameLineLength), 5, {{kPaddedFrame}}},
        TextCase{"longer_line_is_a_bad_line",
                 kLine1 + PaddedLine(CPellix::kMaxFrameLineLength + 1) + kLine2,
                 2,
                 {{kFrame1}, {kFrame2}}},
        TextCase{"carriage_return_only_line_ends",
                 "0 t 1 数据帧 标准帧 1 5\r1 t 2 数据帧 标准帧 1 6\r",
                 5,
                 {{DataFrame(1, false, {5})}}}),
    [](const auto& info) { return info.param.name; });

TEST(FrameTextWords, SavesInUtf8DoNotMatchTheSavedWords)
{
    ReaderReplay replay;
    // The title is converted but the line stays UTF-8, so its words fail to match the saved ones
    // and read like unknown words: remote and extended.
    replay.Open(FrameTextFile, kit::Utf8ToGbk(kTitleLine) + "0 t 1 数据帧 标准帧 0x01 11\r\n", 5);
    const std::vector<Batch> batches = replay.ReadAll();
    ASSERT_EQ(BatchSizes(batches), std::vector<std::size_t>({1}));
    EXPECT_EQ(batches[0].frames[0].isRemote, 1);
    EXPECT_EQ(batches[0].frames[0].isExtended, 1);
}

TEST(FrameTextLines, LongAndBinaryLinesEndTheSendAtTheEndOfTheFile)
{
    std::string bytes = kit::Utf8ToGbk(kTitleLine);
    // About 1 MiB of letters and blanks with no line end, one very long line.
    for (int i = 0; i < (1 << 20); ++i) bytes += static_cast<char>(i % 3 == 0 ? ' ' : 'a' + i % 7);
    bytes += '\n';
    // 4096 bytes of i * 37 cut to a char, with no guaranteed line end; the replay must still
    // consume at least the count and leave nothing remaining.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i * 37);
    ReaderReplay replay;
    const uint64_t count = replay.Open(FrameTextFile, bytes, 3).value_or(0);
    uint64_t consumed = 0;
    for (const Batch& batch : replay.ReadAll()) {
        consumed += batch.amount;
        for (const CanFrame& frame : batch.frames) EXPECT_LE(frame.dataLen, 8);
    }
    EXPECT_GE(consumed, count);
    EXPECT_EQ(replay.remaining(), 0u);
}

// A line of the size that once was held whole (hundreds of megabytes, smaller here), a frame's
// text padded with blanks: a bad line whose bytes are consumed, between frames that are read.
TEST(FrameTextLines, HugeLineIsABadLine)
{
    ReaderReplay replay;
    // A 16 MiB padded line between kLine1 and kLine2. With 5 lines per send, one batch holds both
    // frames and consumes every counted byte.
    const std::string save = TextSave(kLine1 + PaddedLine(std::size_t{16} << 20) + kLine2);
    const uint64_t count = replay.Open(FrameTextFile, save, 5).value_or(0);
    const std::vector<Batch> batches = replay.ReadAll();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].frames, (std::vector<CanFrame>{kFrame1, kFrame2}));
    EXPECT_EQ(batches[0].amount, count);
}

struct LineReadCase {
    const char* name;
    std::string bytes;
    // At most this many bytes of each line are held; the reported length is always the whole
    // line's, without its '\n'.
    std::size_t maxLength;
    std::vector<std::pair<std::string, uint64_t>> lines;  // each line as held, and its length
};

void PrintTo(const LineReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputFileLines : public testing::TestWithParam<LineReadCase> {};

TEST_P(InputFileLines, HoldAtMostTheirLimitAndGiveTheirLength)
{
    testsupport::TempDir dir;
    CInputFile file;
    ASSERT_TRUE(file.Open(dir.write("lines.txt", GetParam().bytes)));
    std::vector<std::pair<std::string, uint64_t>> lines;
    std::string line;
    uint64_t length = 0;
    while (file.ReadLine(line, GetParam().maxLength, length)) lines.emplace_back(line, length);
    EXPECT_EQ(lines, GetParam().lines);
}

// "abcdef\n" with a limit of 3 holds "abc", reports 6, and the next read starts at "xy", so the
// rest of a long line is skipped. A '\r' is kept and counted. A limit of 0 holds nothing but still
// measures each line.
INSTANTIATE_TEST_SUITE_P(
    Files, InputFileLines,
    testing::Values(
        LineReadCase{"carriage_return_stays_last_line_without_feed", "ab\r\ncd", 10, {{"ab\r", 3}, {"cd", 2}}},
        LineReadCase{"empty_lines", "\n\n", 10, {{"", 0}, {"", 0}}},
        LineReadCase{"longer_line_held_in_part", "abcdef\nxy\n", 3, {{"abc", 6}, {"xy", 2}}},
        LineReadCase{"nul_inside", std::string("a\0b\n", 4), 10, {{std::string("a\0b", 3), 3}}},
        LineReadCase{"nothing_held", "title\nx", 0, {{"", 5}, {"", 1}}}, LineReadCase{"empty_file", "", 10, {}}),
    [](const auto& info) { return info.param.name; });

// Blocks read after a line go on where the line ended; a seek starts afresh.
TEST(InputFileBlocks, FollowTheLinesRead)
{
    testsupport::TempDir dir;
    CInputFile file;
    ASSERT_TRUE(file.Open(dir.write("mixed.bin", "title\nabcdef")));
    std::string line;
    uint64_t length = 0;
    ASSERT_TRUE(file.ReadLine(line, 10, length));
    char block[4] = {};
    // The block read starts at "abc", the byte after the line's '\n'.
    ASSERT_EQ(file.Read(block, 3), 3u);
    EXPECT_EQ(std::string(block, 3), "abc");
    // Asks for 4 bytes where only 3 remain, and gets those 3.
    ASSERT_EQ(file.Read(block, 4), 3u);
    EXPECT_EQ(std::string(block, 3), "def");
    // After seeking to offset 2, the next line starts there, so "tle" comes back, not the rest of
    // the file.
    ASSERT_TRUE(file.Seek(2));
    ASSERT_TRUE(file.ReadLine(line, 10, length));
    EXPECT_EQ(line, "tle");
}

// ---- Files of 4 GiB and more: counts beyond 32 bits, and the batches where they put them

struct LargeFile {
    CInputFile file;
    SendGroupList groups;
    // Members are built in declaration order, so file and groups exist before the engine receives
    // their addresses.
    CPellix engine{&groups, &file};

    LargeFile(const std::string& path, FileKind kind)
    {
        EXPECT_TRUE(file.Open(path));
        engine.SetFileKind(kind);
        groups.Add(std::make_unique<SendGroup>(SendGroup{Template(0x55, false), 10, {}}));
    }
    const std::vector<CanFrame>& Frames() const { return groups.First()->frames; }
};

TEST(LargeFiles, CommonFileOfMoreThanFourGiBIsCountedWholeAndReadToItsLastByte)
{
    // 2^32 + 12 bytes: a count held in 32 bits would wrap to 12.
    constexpr uint64_t kLength = (uint64_t{1} << 32) + 12;
    testsupport::TempDir dir;
    const std::string path = SparseFile(dir, "large", kLength, {{0, "head...."}, {kLength - 12, "tail of 12 b"}});
    if (path.empty()) GTEST_SKIP() << "no sparse file of 4 GiB here";
    LargeFile large(path, CommonFile);
    ASSERT_EQ(CountToSend(large.file, CommonFile, path), kLength);

    // With the whole length to send, the batch fills all 10 frames with 8 bytes each, 80 bytes.
    EXPECT_EQ(large.engine.ReadCommon(kLength), 80u);
    ASSERT_EQ(large.Frames().size(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(large.Frames()[0].data), 8), "head....");
    // The send has come to the last 12 bytes.
    ASSERT_TRUE(large.file.Seek(kLength - 12));
    // The 12 bytes left make frames of 8 and 4, and the second holds the file's last 4 bytes.
    EXPECT_EQ(large.engine.ReadCommon(12), 12u);
    ASSERT_EQ(large.Frames().size(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(large.Frames()[1].data), large.Frames()[1].dataLen), "12 b");
}

TEST(LargeFiles, CanFileOfMoreThanTwoToTheThirtyTwoRecordsIsLocatedFromItsEnd)
{
    constexpr uint64_t kRecords = (uint64_t{1} << 32) + 3;
    constexpr uint64_t kSurplus = 5;
    constexpr uint64_t kLength = kOrbicaHeaderSize + kSurplus + kRecords * kOrbicaRecordSize;
    const uint64_t firstRecord = kOrbicaHeaderSize + kSurplus;
    // Offset of the last 3 records: the file length minus 3 * kOrbicaRecordSize.
    const uint64_t lastThree = kLength - 3 * kOrbicaRecordSize;
    testsupport::TempDir dir;
    const std::string path = SparseFile(
        dir, "large", kLength,
        {{0, kOrbicaHeader},
         {firstRecord, RecordBytes(OrbicaRecord(7))},
         {lastThree, RecordBytes(OrbicaRecord(0)) + RecordBytes(OrbicaRecord(1)) + RecordBytes(OrbicaRecord(2))}});
    if (path.empty()) GTEST_SKIP() << "no sparse file of 100 GiB here";
    LargeFile large(path, OrbicaCanFile);
    ASSERT_EQ(CountToSend(large.file, OrbicaCanFile, path), kRecords);

    // With all kRecords remaining, locating from the end gives kLength - kRecords *
    // kOrbicaRecordSize, which is firstRecord, so record 7 comes first.
    EXPECT_EQ(large.engine.ReadCan(kRecords), 10u);
    ASSERT_EQ(large.Frames().size(), 10u);
    EXPECT_EQ(large.Frames()[0], WithSendType(OrbicaRecord(7), kSendType));
    // With 3 remaining, the records are located at lastThree, so records 0, 1 and 2 are read in
    // order.
    EXPECT_EQ(large.engine.ReadCan(3), 3u);
    EXPECT_EQ(large.Frames(), std::vector<CanFrame>({WithSendType(OrbicaRecord(0), kSendType),
                                                      WithSendType(OrbicaRecord(1), kSendType),
                                                      WithSendType(OrbicaRecord(2), kSendType)}));
}

// ---- Lines to tokens

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string_view> tokens;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLine, CutsAtBlanksOnly)
{
    const SplitCase& c = GetParam();
    // Prefilled with "stale" to show that SplitLine clears the vector before adding tokens.
    std::vector<std::string_view> tokens{"stale"};
    EXPECT_EQ(CPellix::SplitLine(c.line, tokens), c.tokens.size());
    EXPECT_EQ(tokens, c.tokens);
}

// Only ' ' splits: tabs, '\r' and NUL stay inside tokens, and a '\r' after a blank becomes a token
// of its own.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLine,
    testing::Values(SplitCase{"empty", "", {}},
                    SplitCase{"blanks_only", "    ", {}},
                    SplitCase{"runs_of_blanks", "  a   bc d ", {"a", "bc", "d"}},
                    SplitCase{"tabs_stay", "0\t\tx   y\tz", {"0\t\tx", "y\tz"}},
                    SplitCase{"carriage_return_stays", "01 02 \r", {"01", "02", "\r"}},
                    SplitCase{"carriage_return_attached", "01 02\r", {"01", "02\r"}},
                    SplitCase{"nul_is_no_blank", std::string("a\0b c", 5), {std::string_view("a\0b", 3), "c"}}),
    [](const auto& info) { return info.param.name; });

TEST(ParseLine, FewerThanSixTokensGiveNoFrame)
{
    std::vector<std::string_view> tokens;
    CanFrame frame{};
    // Five tokens, one short of the length token, give no frame.
    CPellix::SplitLine("0 t 0x1 数据帧 标准帧", tokens);
    EXPECT_FALSE(CPellix::ParseLine(tokens, frame));
    // A sixth token, a length of 0, is enough for a frame with no data.
    CPellix::SplitLine("0 t 0x1 数据帧 标准帧 0", tokens);
    EXPECT_TRUE(CPellix::ParseLine(tokens, frame));
}

}  // namespace
