/*
 * Checks how frame files are saved. FrameFileKindOf picks CSV or text from the path.
 * WriteFrameFile writes a title line and then one row per frame of a ring through a
 * FrameCellFormatter; its bytes must equal reference files under tests/view/data.
 * FrameFileWriter's Create, WriteRaw, WriteRow and Finish steps are driven by hand to check
 * failure on names that are too long and on a full disk. On a full disk the file already under the
 * name must be left untouched, and no other file may remain in the folder.
 */
#include "FrameFiles.h"

#include "FileSizeLimit.h"
#include "FrameTestTexts.h"
#include "NestedXml.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using korvane::DisplaySettings;
using korvane::FrameCellFormatter;
using korvane::FrameFileKind;
using korvane::FrameFileKindOf;
using korvane::FrameFileWriter;

namespace {

// Reads in binary mode so the CRLF line ends are kept; a file that cannot be opened yields an
// empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Expected(const char* name)
{
    // The reference files are read from the source tree through KORVANE_SOURCE_DIR, not from the
    // build folder.
    return ReadBytes(std::string(KORVANE_SOURCE_DIR) + "/tests/view/data/" + name);
}

struct KindCase {
    const char* path;
    FrameFileKind kind;
};

TEST(FrameFileKindOf, OnlyAnExactLowerCaseCsvExtensionIsCsv)
{
    // The extension is taken from the last path component only, so "x.csv/frames" is text and
    // ".CSV" does not match.
    const KindCase cases[] = {
        {"/tmp/a.csv", FrameFileKind::Csv},       {"/tmp/a.CSV", FrameFileKind::Text},
        {"/tmp/a.txt", FrameFileKind::Text},      {"/tmp/frames", FrameFileKind::Text},
        {"/tmp/x.csv/frames", FrameFileKind::Text}, {"/tmp/a.csv.txt", FrameFileKind::Text},
        {"csv", FrameFileKind::Csv},  // no dot: the whole path is the extension
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FrameFileKindOf(c.path), c.kind);
    }
}

// A frame stored at 09:05:07.042.
_TM_OBJ Frame(uint32_t id, bool extended, bool remote, uint8_t sendType, uint8_t hasTimestamp, uint8_t dataLen,
              std::initializer_list<uint8_t> data)
{
    // Every frame has the stamp 0x1234; hasTimestamp alone decides whether a time is shown.
    _TM_OBJ item{};
    item.time.wHour = 9;
    item.time.wMinute = 5;
    item.time.wSecond = 7;
    item.time.wMilliseconds = 42;
    CanFrame& frame = item.frame;
    frame.id = id;
    frame.isExtended = extended;
    frame.isRemote = remote;
    frame.sendType = sendType;
    frame.hasTimestamp = hasTimestamp;
    frame.timestamp = 0x1234;
    frame.dataLen = dataLen;
    std::copy(data.begin(), data.end(), frame.data);
    return item;
}

class FrameFileWriterTest : public testing::Test {
protected:
    void SetUp() override { testsupport::LoadBuiltInResources(); }

    // The three frames of the expected files, saved from a ring as the channel window does.
    bool Save(const std::string& path, const DisplaySettings& settings)
    {
        // Unlike the cell formatter cases, the files are written with the texts converted by
        // ToGbk, and the reference bytes match that.
        const korvane::FrameTexts gbk = korvane::ToGbk(testsupport::ChineseFrameTexts());
        const FrameCellFormatter formatter(gbk, settings);
        // The three frames are a received standard data frame with two bytes, a transmitted
        // extended remote frame of length 8, and a received frame without a stamp, so the raw-time
        // file has a row with no time.
        const _TM_OBJ frames[] = {Frame(0x123, false, false, 0xFF, 1, 2, {1, 2}),
                                  Frame(0x1ABCDEF0, true, true, 0, 1, 8, {}),
                                  Frame(0x7FF, false, false, 0xFF, 0, 0, {})};
        CCycleBuffer<_TM_OBJ> ring;
        ring.Append(frames, 3);
        // Only Saved counts as success; any other SaveResult makes Save return false.
        return korvane::WriteFrameFile(path, ring, formatter) == kit::SaveResult::Saved;
    }

    testsupport::TempDir dir;
};

TEST_F(FrameFileWriterTest, TextFileMatchesByteForByte)
{
    const std::string path = dir.file("frames.txt");
    ASSERT_TRUE(Save(path, DisplaySettings{0, 0, 2}));
    EXPECT_EQ(ReadBytes(path), Expected("frames_actual_time.txt"));
}

TEST_F(FrameFileWriterTest, CsvFileMatchesByteForByte)
{
    const std::string path = dir.file("frames.csv");
    ASSERT_TRUE(Save(path, DisplaySettings{1, 0, 2}));
    EXPECT_EQ(ReadBytes(path), Expected("frames_raw_time.csv"));
}

TEST_F(FrameFileWriterTest, AnExistingFileIsEmptiedFirst)
{
    // The earlier content is 100000 bytes, longer than the expected output, so byte equality shows
    // that no tail of it remains.
    const std::string path = dir.write("frames.csv", std::string(100000, 'x'));
    ASSERT_TRUE(Save(path, DisplaySettings{1, 0, 2}));
    EXPECT_EQ(ReadBytes(path), Expected("frames_raw_time.csv"));
}

TEST_F(FrameFileWriterTest, AnEmptyRingWritesTheTitleLineOnly)
{
    const korvane::FrameTexts gbk = korvane::ToGbk(testsupport::ChineseFrameTexts());
    const FrameCellFormatter formatter(gbk, DisplaySettings{});
    CCycleBuffer<_TM_OBJ> ring;
    // The upper-case extension makes this a text file, so its title must match the first line of
    // the text reference file.
    const std::string path = dir.file("frames.CSV");  // upper case: a text file
    ASSERT_EQ(korvane::WriteFrameFile(path, ring, formatter), kit::SaveResult::Saved);
    const std::string expected = Expected("frames_actual_time.txt");
    // The title is every byte up to and including the first CRLF.
    EXPECT_EQ(ReadBytes(path), expected.substr(0, expected.find("\r\n") + 2));
}

TEST_F(FrameFileWriterTest, AFolderThatDoesNotExistCannotBeCreated)
{
    // Save must not create the missing parent folder, so the folder still does not exist
    // afterwards.
    EXPECT_FALSE(Save(dir.file("missing/frames.txt"), DisplaySettings{}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// As written, a name over the system's limit was created under its shortened temporary name, took
// every row and failed only as it was put in place.
TEST_F(FrameFileWriterTest, ANameTooLongForTheSystemFailsBeforeAnyRow)
{
    const korvane::FrameTexts gbk = korvane::ToGbk(testsupport::ChineseFrameTexts());
    const FrameCellFormatter formatter(gbk, DisplaySettings{});
    // 252 bytes plus ".txt" make 256, one byte over the 255-byte name limit of common Linux file
    // systems; the second name is over the limit through multi-byte characters.
    for (const std::string& name : {std::string(252, 'f') + ".txt", testsupport::Repeat("错", 99) + ".txt"}) {
        FrameFileWriter writer(FrameFileKind::Text, formatter);
        EXPECT_FALSE(writer.Create(dir.file(name))) << name;
        EXPECT_EQ(writer.FailedSaveResult(), kit::SaveResult::Failed) << name;
    }
    // An empty folder shows that Create left no file, temporary or final, behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(FrameFileWriterTest, AFullDeviceIsReportedAndNotRemoved)
{
    // On Linux each write to /dev/full fails with no space left, and the save must not remove the
    // device.
    ASSERT_FALSE(Save("/dev/full", DisplaySettings{}));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

struct FullDiskCase {
    const char* name;
    const char* earlier;  // the file under the name before the save; nullptr for none
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameFileOnAFullDisk : public FrameFileWriterTest, public testing::WithParamInterface<FullDiskCase> {};

// As written, the save emptied the file of the name first and removed what the disk cut off:
// a save over an earlier one on a full disk lost both.
TEST_P(FrameFileOnAFullDisk, LeavesTheFileOfTheNameAsItWas)
{
    const FullDiskCase& c = GetParam();
    const std::string path = dir.file("frames.txt");
    if (c.earlier) dir.write("frames.txt", c.earlier);
    const korvane::FrameTexts gbk = korvane::ToGbk(testsupport::ChineseFrameTexts());
    const FrameCellFormatter formatter(gbk, DisplaySettings{});
    FrameFileWriter writer(FrameFileKind::Text, formatter);
    bool finished = true;
    {
        // The limit applies only inside this scope. 1000 rows of eight data bytes exceed 4096
        // bytes, so Finish must fail.
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(writer.Create(path));
        writer.WriteRaw(korvane::FrameFileTitle(FrameFileKind::Text));
        for (int row = 0; row < 1000; ++row)
            writer.WriteRow(row, Frame(0x123, false, false, 0xFF, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}));
        finished = writer.Finish();
    }
    EXPECT_FALSE(finished);
    // The earlier file, when there is one, must keep its bytes. A count of one or zero entries
    // shows that no temporary file is left.
    EXPECT_EQ(std::filesystem::exists(path), c.earlier != nullptr);
    if (c.earlier) EXPECT_EQ(ReadBytes(path), c.earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), c.earlier ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, FrameFileOnAFullDisk,
                         testing::Values(FullDiskCase{"over_an_earlier_save", "0\t\tan earlier save\r\n"},
                                         FullDiskCase{"under_a_new_name", nullptr}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
