/*
 * Tests writing CAN frame listings to text or CSV files, one test per behaviour. FrameFileKindOf
 * picks the kind from the path. A FrameFileWriter built on a kind and a FrameCellFormatter is then
 * driven in a fixed order: Create on a path, WriteRaw for the title, WriteRow for each frame, and
 * Finish, whose result reports whether every write succeeded. Good output must match stored files
 * byte for byte. The failure cases cover a missing folder, /dev/full, and a file-size limit that
 * cuts the writes off part way.
 */
#include "FrameFiles.h"

#include "FrameTestTexts.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

using korvane::ClockTime;
using korvane::DisplaySettings;
using korvane::FrameCellFormatter;
using korvane::FrameFileKind;
using korvane::FrameFileKindOf;
using korvane::FrameFileWriter;

namespace {

// Reads in binary mode so line endings and encoded bytes compare exactly; a file that cannot be
// opened gives an empty string, so a missing expected file fails the comparison instead of
// crashing.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Expected(const char* name)
{
    // KORVANE_SOURCE_DIR is fixed at build time, so expected files come from the source tree
    // whatever the working directory is.
    return ReadBytes(std::string(KORVANE_SOURCE_DIR) + "/tests/korvane/data/" + name);
}

struct KindCase {
    const char* path;
    FrameFileKind kind;
};

TEST(FrameFileKindOf, OnlyAnExactLowerCaseCsvExtensionIsCsv)
{
    // Only the text after the last dot of the final path component counts, and only in lower case:
    // "/tmp/x.csv/frames" has the dot in a folder name, and "a.csv.txt" ends in txt.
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

// Value-initialised first, then memcpy copies only as many bytes as the list holds, so dataLen and
// the list are independent: dataLen 8 with an empty list gives eight zero bytes. Every frame gets
// the same timestamp 0x1234, so it cannot make rows differ.
CanFrame Frame(uint32_t id, bool extended, bool remote, uint8_t sendType, uint8_t hasTimestamp, uint8_t dataLen,
               std::initializer_list<uint8_t> data)
{
    CanFrame frame{};
    frame.id = id;
    frame.isExtended = extended;
    frame.isRemote = remote;
    frame.sendType = sendType;
    frame.hasTimestamp = hasTimestamp;
    frame.timestamp = 0x1234;
    frame.dataLen = dataLen;
    std::memcpy(frame.data, data.begin(), data.size());
    return frame;
}

class FrameFileWriterTest : public testing::Test {
protected:
    void SetUp() override { testsupport::InstallChineseFrameStrings(); }

    // The three frames of the expected files, written through a writer of kind.
    bool Save(const std::string& path, FrameFileKind kind, const DisplaySettings& settings)
    {
        // The formatter is given the texts after ToGbk, so the expected files hold the bytes of
        // that conversion rather than the source strings.
        const korvane::FrameTexts gbk = korvane::ToGbk(testsupport::ChineseFrameTexts());
        const FrameCellFormatter formatter(gbk, settings);
        FrameFileWriter writer(kind, formatter);
        if (!writer.Create(path)) return false;
        writer.WriteRaw(korvane::FrameFileTitle(kind));
        // One fixed time for all rows keeps the output independent of the clock.
        const ClockTime time{9, 5, 7, 42};
        // Three rows cover a standard frame with two data bytes, an extended frame with isRemote
        // set and dataLen 8 but no bytes given, and a frame with hasTimestamp 0 and dataLen 0.
        writer.WriteRow(0, Frame(0x123, false, false, 0xFF, 1, 2, {1, 2}), time);
        writer.WriteRow(1, Frame(0x1ABCDEF0, true, true, 0, 1, 8, {}), time);
        writer.WriteRow(2, Frame(0x7FF, false, false, 0xFF, 0, 0, {}), time);
        // Any write error earlier in the sequence is reported only here, through Finish.
        return writer.Finish();
    }

    testsupport::TempDir dir;
};

TEST_F(FrameFileWriterTest, TextFileMatchesByteForByte)
{
    const std::string path = dir.file("frames.txt");
    // This test and the CSV test differ in the first DisplaySettings field, and each compares
    // against its own expected file.
    ASSERT_TRUE(Save(path, FrameFileKind::Text, DisplaySettings{0, 0, 2}));
    EXPECT_EQ(ReadBytes(path), Expected("frames_actual_time.txt"));
}

TEST_F(FrameFileWriterTest, CsvFileMatchesByteForByte)
{
    const std::string path = dir.file("frames.csv");
    ASSERT_TRUE(Save(path, FrameFileKind::Csv, DisplaySettings{1, 0, 2}));
    EXPECT_EQ(ReadBytes(path), Expected("frames_raw_time.csv"));
}

TEST_F(FrameFileWriterTest, AnExistingFileIsEmptiedFirst)
{
    // Pre-filling with 100000 bytes, more than the output, means any bytes left over from the old
    // file would show as trailing 'x' characters; the test passes only if Create truncates.
    const std::string path = dir.write("frames.csv", std::string(100000, 'x'));
    ASSERT_TRUE(Save(path, FrameFileKind::Csv, DisplaySettings{1, 0, 2}));
    EXPECT_EQ(ReadBytes(path), Expected("frames_raw_time.csv"));
}

TEST_F(FrameFileWriterTest, AFolderThatDoesNotExistCannotBeCreated)
{
    const korvane::FrameTexts texts = testsupport::ChineseFrameTexts();
    const FrameCellFormatter formatter(texts, DisplaySettings{});
    FrameFileWriter writer(FrameFileKind::Text, formatter);
    // Create must fail and must also leave no folder behind: it does not create missing parent
    // directories.
    EXPECT_FALSE(writer.Create(dir.file("missing/frames.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST_F(FrameFileWriterTest, AFullDeviceIsReportedAndNotRemoved)
{
    // Opening /dev/full succeeds but every write fails for lack of space. The failure must reach
    // Finish, and the clean-up of a cut-off file must not delete the device node.
    ASSERT_FALSE(Save("/dev/full", FrameFileKind::Text, DisplaySettings{}));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A file-size limit makes the writes fail part way, as a full disk does.
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept. SIGXFSZ is ignored first because
    // by default exceeding RLIMIT_FSIZE kills the process; ignored, the write fails with EFBIG
    // instead.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and then the old handler, so later tests write without the cap.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FrameFileWriterTest, AFailedWriteRemovesTheCutOffFile)
{
    const std::string path = dir.file("frames.txt");
    const korvane::FrameTexts gbk = korvane::ToGbk(testsupport::ChineseFrameTexts());
    const FrameCellFormatter formatter(gbk, DisplaySettings{});
    FrameFileWriter writer(FrameFileKind::Text, formatter);
    bool finished = true;
    {
        // The 4096-byte cap is far below 1000 rows of eight data bytes each, so a write fails part
        // way. The limit is scoped to end right after Finish, before the file is checked.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(writer.Create(path));
        writer.WriteRaw(korvane::FrameFileTitle(FrameFileKind::Text));
        for (int row = 0; row < 1000; ++row)
            writer.WriteRow(row, Frame(0x123, false, false, 0xFF, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}), ClockTime{});
        finished = writer.Finish();
    }
    EXPECT_FALSE(finished);
    // After Finish has failed, the partly written file must have been deleted.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
