// The error list's CSV export, byte for byte.
#include "DataExportAs.h"

#include "TempDir.h"
#include "kit/codec.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::TempDir;

// Language values as the records carry them: 4 gives the Chinese texts, and the English rows use
// 9.
constexpr int32_t kChinese = 4;
constexpr int32_t kEnglish = 9;

// Fills every raw field, so each exported column can be checked against known inputs.
CErrorInfo Row(int32_t language, uint32_t code, BYTE capture, BYTE rx, BYTE tx, BYTE arbLost, SYSTEMTIME time)
{
    CErrorInfo record;
    record.language = language;
    record.code = code;
    record.capture = capture;
    record.rxErrors = rx;
    record.txErrors = tx;
    record.arbLost = arbLost;
    record.time = time;
    return record;
}

// Only the time of day is set, because the time column shows hours down to milliseconds and no
// date.
SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD millisecond)
{
    SYSTEMTIME time{};
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = millisecond;
    return time;
}

// The header at the top of every part. It is held in UTF-8 and converted to GBK before comparing,
// and it ends with a comma after the last title.
const std::string kTitleLine = "时间,错误码,消极错误代码类型,消极错误属性,消极错误段表示,REC,TEC,仲裁错误段表示,\r\n";

// Runs one whole export: the first part must open, every row must write and Close must succeed.
// The returned name is the file that received the bytes.
std::string Export(const std::string& path, const std::vector<CErrorInfo>& rows)
{
    CDataExportAsCsv exporter(path);
    EXPECT_EQ(exporter.OpenNext(), CPartFileExport::kOpened);
    for (const CErrorInfo& row : rows) EXPECT_TRUE(exporter.WriteRow(row));
    EXPECT_TRUE(exporter.Close());
    return exporter.GetFirstPartName();
}

TEST(ErrorExport, WritesTheTitleLineAndOneRowPerRecordInGbkWithCrLf)
{
    TempDir dir;
    const std::string part = Export(dir.file("ErrInfo.csv"),
                                    {Row(kChinese, 0x10, 0x03, 0, 8, 0, At(9, 5, 3, 42)),
                                     Row(kEnglish, 0x08, 0x68, 1, 200, 13, At(23, 59, 59, 999)),
                                     Row(kChinese, 0x20, 0xD9, 127, 255, 31, At(0, 0, 0, 0))});
    // "ErrInfo.csv" loses its extension and gains the range suffix and ".csv".
    EXPECT_EQ(part, dir.file("ErrInfo(0-1048573).csv"));
    const std::string bytes = TempDir::read(part);
    EXPECT_EQ(bytes.substr(0, 2), "\xCA\xB1");  // 时 in GBK
    // The second row's arbitration value 13 reads "Lose At Bit:12". Rows with no arbitration text
    // keep the comma before CRLF, as the title line does.
    EXPECT_EQ(bytes, kit::Utf8ToGbk(kTitleLine +
                                    "09:05:03.042000,0x00000010:CAN控制器总线错误,0 0:位错误,0:发送错误,"
                                    "0 0 0 1 1:帧开始,0,8,\r\n"
                                    "23:59:59.999000,0x00000008:CAN Lose,0 1:Format Err,1:Receive Err,"
                                    "0 1 0 0 0:CRC Series,1,200,Lose At Bit:12\r\n"
                                    "00:00:00.000000,0x00000020:总线关闭错误,1 1:其它错误,0:发送错误,"
                                    "1 1 0 0 1:应答通道,127,255,\r\n"));
}

TEST(ErrorExport, AnEmptyListGivesThePartWithItsTitleLineOnly)
{
    TempDir dir;
    const std::string part = Export(dir.file("ErrInfo.csv"), {});
    EXPECT_EQ(TempDir::read(part), kit::Utf8ToGbk(kTitleLine));
}

struct PartNameCase {
    const char* chosen;
    const char* firstPart;
};

class ErrorExportPartName : public testing::TestWithParam<PartNameCase> {};

// As written, the extension was cut at the last dot of the whole path, a folder's too.
TEST_P(ErrorExportPartName, CutsTheExtensionOfTheFileNameOnly)
{
    TempDir dir;
    // The folder's dot must not count as the start of an extension, so "logs.d/bus" becomes
    // "logs.d/bus(0-1048573).csv".
    std::filesystem::create_directories(dir.path() / "logs.d");
    const std::string part = Export(dir.file(GetParam().chosen), {});
    EXPECT_EQ(part, dir.file(GetParam().firstPart));
    EXPECT_TRUE(std::filesystem::exists(part));
}

// A name without an extension just gains the suffix, and a name with two dots loses only what
// follows the last one.
INSTANTIATE_TEST_SUITE_P(Names, ErrorExportPartName,
                         testing::Values(PartNameCase{"ErrInfo.csv", "ErrInfo(0-1048573).csv"},
                                         PartNameCase{"ErrInfo", "ErrInfo(0-1048573).csv"},
                                         PartNameCase{"logs.d/bus", "logs.d/bus(0-1048573).csv"},
                                         PartNameCase{"logs.d/bus.2.txt", "logs.d/bus.2(0-1048573).csv"}));

TEST(ErrorExport, APartThatCannotBeOpenedIsNamedAndWritesNothing)
{
    TempDir dir;
    // A folder under the first part's own name makes opening that part fail.
    std::filesystem::create_directory(dir.file("ErrInfo(0-1048573).csv"));
    CDataExportAsCsv exporter(dir.file("ErrInfo.csv"));
    EXPECT_EQ(exporter.OpenNext(), CPartFileExport::kNotOpened);
    // The failed part's name is still reported, so a message can say which file could not be
    // opened.
    EXPECT_EQ(exporter.GetFileName(), dir.file("ErrInfo(0-1048573).csv"));
    EXPECT_FALSE(exporter.WriteRow(Row(kChinese, 0x10, 0, 0, 8, 0, At(1, 2, 3, 4))));
    EXPECT_FALSE(exporter.Close());
}

TEST(ErrorExport, AnEmptyPathOpensNothing)
{
    // An empty path is reported as kNoPath, apart from a part that failed to open.
    CDataExportAsCsv exporter("");
    EXPECT_EQ(exporter.OpenNext(), CPartFileExport::kNoPath);
}

}  // namespace
