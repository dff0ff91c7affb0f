#include "FrameSaveAs.h"

#include "FileSizeLimit.h"
#include "FrameData.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::TempDir;

CFrameData Record(uint32_t id, bool extended, bool remote, uint8_t direction, uint8_t hasTimestamp, uint32_t timestamp,
                  uint8_t dataLen, std::initializer_list<uint8_t> data, const char* name)
{
    CanFrame frame{};
    frame.id = id;
    frame.isExtended = extended;
    frame.isRemote = remote;
    frame.hasTimestamp = hasTimestamp;
    frame.timestamp = timestamp;
    frame.dataLen = dataLen;
    std::copy(data.begin(), data.end(), frame.data);
    CFrameData record(frame);
    record.direction = direction;
    std::strncpy(record.name, name, sizeof record.name - 1);
    return record;
}

// The rows of the expected files tests/common/data/frames.csv and frames.txt.
std::vector<CFrameData> ExpectedRows()
{
    return {
        Record(0x123, false, false, 0, 1, 123456, 3, {1, 2, 3}, "EngineData"),
        Record(0x18FEF100, true, false, 0, 1, 10, 8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, "发动机转速"),
        // Transmitted: no time, whatever it carries.
        Record(0x18EA1025, true, false, 1, 1, 5000, 3, {0x00, 0xEE, 0x00}, "--"),
        Record(0x7FF, false, true, 0, 0, 0, 0, {}, "--"),
        Record(0x001, false, false, 0, 0, 0, 0, {}, "Speed, \"max\""),
        // PF 240: no destination; a length above 8 shows eight bytes.
        Record(0x0CF00400, true, false, 0, 1, 0xFFFFFFFF, 12, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7},
               "电子发动机控制器一号的很长很长的名字"),
        // A remote frame shows no data whatever its length.
        Record(0x18EA00FE, true, true, 0, 1, 0, 2, {0x55, 0x66}, "--"),
    };
}

std::string ExpectedFile(const char* name)
{
    return TempDir::read(std::string(KORVANE_SOURCE_DIR) + "/tests/common/data/" + name);
}

// The lines of a part, each ended by CR LF, without their line ends.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The row number that starts a line of either form.
int64_t RowNumber(const std::string& line) { return std::stoll(line.substr(line.find_first_not_of(' '))); }

using ExporterFactory = std::function<std::unique_ptr<IFrameSaveAs>(std::string path)>;

struct Form {
    const char* name;
    ExporterFactory make;
    const char* extension;
    int32_t rowsPerPart;
};

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

const Form kForms[] = {
    {"csv", [](std::string path) { return std::make_unique<CFrameSaveAsCsv>(std::move(path)); }, ".csv",
     CFrameSaveAsCsv::kRowsPerPart},
    {"txt", [](std::string path) { return std::make_unique<CFrameSaveAsTxt>(std::move(path)); }, ".txt",
     CFrameSaveAsTxt::kRowsPerPart},
};

class FrameSaveAs : public testing::TestWithParam<Form> {
protected:
    std::unique_ptr<IFrameSaveAs> Make(const std::string& path) const { return GetParam().make(path); }

    // The part of the export to path that starts at first.
    std::string Part(const std::string& path, int64_t first) const
    {
        return path + "(" + std::to_string(first) + "-" + std::to_string(first + GetParam().rowsPerPart - 1) + ")" +
               GetParam().extension;
    }

    // Exports rows copies of record to dir/bus; true when every row and the close succeeded.
    bool ExportCopies(int64_t rows, const CFrameData& record)
    {
        auto exporter = Make(dir.file("bus"));
        EXPECT_EQ(exporter->OpenNext(), CPartFileExport::kOpened);
        bool written = true;
        for (int64_t i = 0; i < rows && written; ++i) written = exporter->WriteRow(record);
        lastPart = exporter->GetFileName();
        return exporter->Close() && written;
    }

    TempDir dir;
    std::string lastPart;
};

TEST_P(FrameSaveAs, WritesTitleAndRowsByteForByte)
{
    auto exporter = Make(dir.file("frames") + GetParam().extension);
    ASSERT_EQ(exporter->OpenNext(), CPartFileExport::kOpened);
    for (const CFrameData& record : ExpectedRows()) EXPECT_TRUE(exporter->WriteRow(record));
    EXPECT_TRUE(exporter->Close());
    const std::string part = Part(dir.file("frames"), 0);
    EXPECT_EQ(exporter->GetFileName(), part);
    EXPECT_EQ(TempDir::read(part), ExpectedFile((std::string("frames") + GetParam().extension).c_str()));
}

TEST_P(FrameSaveAs, AnExistingPartIsEmptiedFirst)
{
    const std::string part = Part(dir.file("bus"), 0);
    dir.write(std::filesystem::path(part).filename().string(), std::string(100000, 'x'));
    const CFrameData record = ExpectedRows()[0];
    ASSERT_TRUE(ExportCopies(1, record));
    const std::string written = TempDir::read(part);
    EXPECT_EQ(written.find('x'), std::string::npos);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
}

// A full part opens the next one at once: it holds only its title until a row follows, and
// row numbers run on.
TEST_P(FrameSaveAs, AFullPartOpensTheNextWithTheRowNumbersRunningOn)
{
    const int64_t perPart = GetParam().rowsPerPart;
    const CFrameData record = Record(0x123, false, false, 0, 0, 0, 1, {0x42}, "M");
    for (const int64_t rows : {perPart, perPart + 1}) {
        SCOPED_TRACE(rows);
        ASSERT_TRUE(ExportCopies(rows, record));
        EXPECT_EQ(lastPart, Part(dir.file("bus"), perPart));
        const std::vector<std::string> first = Lines(TempDir::read(Part(dir.file("bus"), 0)));
        const std::vector<std::string> second = Lines(TempDir::read(Part(dir.file("bus"), perPart)));
        ASSERT_EQ(static_cast<int64_t>(first.size()), perPart + 1);
        EXPECT_EQ(RowNumber(first[1]), 0);
        EXPECT_EQ(RowNumber(first.back()), perPart - 1);
        ASSERT_EQ(static_cast<int64_t>(second.size()), rows - perPart + 1);
        EXPECT_EQ(second[0], first[0]);
        if (rows > perPart) {
            EXPECT_EQ(RowNumber(second[1]), perPart);
        }
    }
}

TEST_P(FrameSaveAs, AnEmptyPathOpensNothing)
{
    auto exporter = Make("");
    EXPECT_EQ(exporter->OpenNext(), CPartFileExport::kNoPath);
    EXPECT_EQ(exporter->GetFileName(), "");
    EXPECT_FALSE(exporter->WriteRow(ExpectedRows()[0]));
}

TEST_P(FrameSaveAs, AFirstPartThatDoesNotOpenIsNamed)
{
    auto exporter = Make(dir.file("missing/bus"));
    EXPECT_EQ(exporter->OpenNext(), CPartFileExport::kNotOpened);
    EXPECT_EQ(exporter->GetFileName(), Part(dir.file("missing/bus"), 0));
    EXPECT_FALSE(exporter->WriteRow(ExpectedRows()[0]));
    EXPECT_FALSE(exporter->Close());
}

// As written, the rows after a part that did not open were dropped without a word.
TEST_P(FrameSaveAs, ALaterPartThatDoesNotOpenEndsTheExport)
{
    const int64_t perPart = GetParam().rowsPerPart;
    std::filesystem::create_directory(Part(dir.file("bus"), perPart));
    EXPECT_FALSE(ExportCopies(perPart + 10, ExpectedRows()[0]));
    EXPECT_EQ(lastPart, Part(dir.file("bus"), perPart));
}

// As written, a later part whose name passed the system's limit opened, took its rows and failed
// only when it was closed.
TEST_P(FrameSaveAs, ALaterPartWhoseNameIsTooLongEndsTheExportAsItOpens)
{
    const int64_t perPart = GetParam().rowsPerPart;
    // The first part's name fills the limit; the longer row numbers of the second pass it.
    const std::string path = dir.file(std::string(NAME_MAX - Part("", 0).size(), 'b'));
    auto exporter = Make(path);
    ASSERT_EQ(exporter->OpenNext(), CPartFileExport::kOpened);
    const CFrameData record = ExpectedRows()[0];
    for (int64_t i = 1; i < perPart; ++i) ASSERT_TRUE(exporter->WriteRow(record));
    EXPECT_FALSE(exporter->WriteRow(record));  // the first part's last row, which opens the second
    EXPECT_EQ(exporter->GetFileName(), Part(path, perPart));
    EXPECT_FALSE(exporter->PartReplacesExisting());
    EXPECT_FALSE(exporter->Close());
    EXPECT_EQ(static_cast<int64_t>(Lines(TempDir::read(Part(path, 0))).size()), perPart + 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A device that takes nothing, as a full disk does: it is reported and stays.
TEST_P(FrameSaveAs, AFailedWriteIsReported)
{
    const std::string part = Part(dir.file("bus"), 0);
    std::filesystem::create_symlink("/dev/full", part);
    EXPECT_FALSE(ExportCopies(3, ExpectedRows()[0]));
    EXPECT_EQ(lastPart, part);
    EXPECT_TRUE(std::filesystem::is_symlink(part));
}

// As written, a part was emptied when it was opened, so that a full disk lost the file of that
// name; then the part cut off was removed, so that nothing of it was left.
TEST_P(FrameSaveAs, APartCutOffByAFullDiskKeepsTheFileOfItsNameAndTheWholePartsBeforeItStay)
{
    const int64_t perPart = GetParam().rowsPerPart;
    const CFrameData record = ExpectedRows()[1];
    const std::string secondPart = Part(dir.file("bus"), perPart);
    const std::string earlier = std::string(100, 'e') + "\r\n";
    dir.write(std::filesystem::path(secondPart).filename().string(), earlier);
    auto exporter = Make(dir.file("bus"));
    ASSERT_EQ(exporter->OpenNext(), CPartFileExport::kOpened);
    for (int64_t i = 0; i < perPart; ++i) ASSERT_TRUE(exporter->WriteRow(record));
    bool written = true;
    {
        testsupport::FileSizeLimit fullDisk(4096);
        for (int64_t i = 0; i < perPart && written; ++i) written = exporter->WriteRow(record);
        written = exporter->Close() && written;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(exporter->GetFileName(), secondPart);
    EXPECT_TRUE(exporter->PartReplacesExisting());
    EXPECT_EQ(TempDir::read(secondPart), earlier);
    EXPECT_EQ(static_cast<int64_t>(Lines(TempDir::read(Part(dir.file("bus"), 0))).size()), perPart + 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(Forms, FrameSaveAs, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& info) { return info.param.name; });

struct PartNameCase {
    const char* path;
    int64_t first;
    const char* part;
};

TEST(FrameSaveAsPartName, CutsTheExtensionOfTheFileNameOnly)
{
    const PartNameCase csvCases[] = {
        {"/d/log/bus.csv", 0, "/d/log/bus(0-65535).csv"},
        {"/d/log/bus.csv", 65536, "/d/log/bus(65536-131071).csv"},
        {"/d/log/bus", 0, "/d/log/bus(0-65535).csv"},
        {"/d/log/bus.x.csv", 0, "/d/log/bus.x(0-65535).csv"},
        // A dot in a folder name is no extension.
        {"/d/a.b/bus", 0, "/d/a.b/bus(0-65535).csv"},
        {"bus.txt", 0, "bus(0-65535).csv"},
    };
    for (const PartNameCase& c : csvCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CFrameSaveAsCsv(c.path).BuildPartName(c.first), c.part);
    }
    EXPECT_EQ(CFrameSaveAsTxt("/d/log/bus.txt").BuildPartName(0), "/d/log/bus(0-9999).txt");
    EXPECT_EQ(CFrameSaveAsTxt("bus").BuildPartName(10000), "bus(10000-19999).txt");
}

struct ChoiceCase {
    const char* path;
    const char* firstPart;
};

TEST(NewFrameSaveAs, TextForTxtInAnyCaseCommaSeparatedForEveryOtherName)
{
    const ChoiceCase cases[] = {
        {"/d/x.txt", "/d/x(0-9999).txt"},     {"/d/x.TXT", "/d/x(0-9999).txt"},
        {"/d/x.csv", "/d/x(0-65535).csv"},    {"/d/x.CSV", "/d/x(0-65535).csv"},
        {"/d/x.dat", "/d/x(0-65535).csv"},    {"/d/x", "/d/x(0-65535).csv"},
        {"/d/y.txt/x", "/d/y.txt/x(0-65535).csv"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NewFrameSaveAs(c.path)->BuildPartName(0), c.firstPart);
    }
}

}  // namespace
