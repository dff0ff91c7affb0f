// The send-list CSV file: written as the dialog exports it, read as it imports it.
#include "SendListCsv.h"

#include "TempDir.h"
#include "kit/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

namespace {

using namespace send_fields;

// Both title sets use the same layout but differ in length, which the language test relies on.
const send_list_csv::ColumnTitles kChineseTitles{"帧类型", "帧格式", "帧ID", "数据(HEX)"};
const send_list_csv::ColumnTitles kEnglishTitles{"Type", "Format", "ID", "Data(HEX)"};

std::vector<SendRow> DefaultRows()
{
    std::vector<SendRow> rows;
    // Each default row shows an empty, unticked standard data frame.
    for (int i = 0; i < CCANGlobal::kSendListRows; ++i) rows.push_back(RowFromEntry(0, CanFrame{}));
    return rows;
}

// Runs the rows through CollectRows to get the send list the dialog holds for them, the reference
// an import must reproduce.
SendList Entries(const std::vector<SendRow>& rows, bool hex = true)
{
    SendList list{};
    AdvancedFields fields;
    fields.hex = hex;
    std::vector<SendRow> collected = rows;
    SendRequest request;
    CollectRows(collected, fields, 0, list, request);
    return list;
}

TEST(SendListCsvFormat, TitleAndRowLinesInGbkWithCrLf)
{
    std::vector<SendRow> rows = DefaultRows();
    rows[0] = SendRow{TRUE, 0, 0, "00000123", "11 22 33 "};
    rows[1] = SendRow{FALSE, 1, 1, "1FFFFFFF", ""};
    const std::string file = send_list_csv::Format(kChineseTitles, rows, true);

    // The title line is "EnSend," followed by the four titles, converted to GBK and ended by CR
    // LF.
    const std::string title = kit::Utf8ToGbk("EnSend,帧类型,帧格式,帧ID,数据(HEX)") + "\r\n";
    ASSERT_EQ(file.substr(0, title.size()), title);
    const std::string body = file.substr(title.size());
    // A row line holds the enabled, extended and remote flags, two blanks before the eight-digit
    // identifier, then the data text. The first line is 6+10+1+9+2 = 28 characters and the second
    // 19; adding the six characters of the third line's flags makes 53.
    EXPECT_EQ(body.substr(0, 53), "1,0,0,  00000123,11 22 33 \r\n0,1,1,  1FFFFFFF,\r\n0,0,0,");
    std::size_t lineEnds = 0;
    for (std::size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos; at += 2) ++lineEnds;
    // 101 line ends: the title line plus one line per row.
    EXPECT_EQ(lineEnds, 101u);
}

TEST(SendListCsvFormat, DecimalTableIsWrittenInHex)
{
    std::vector<SendRow> rows = DefaultRows();
    rows[0] = SendRow{TRUE, 0, 0, "00000001", "255 16 "};
    const std::string file = send_list_csv::Format(kEnglishTitles, rows, false);
    // The file always holds hex data, so the decimal "255 16 " is written as "FF 10 ".
    EXPECT_NE(file.find("1,0,0,  00000001,FF 10 \r\n"), std::string::npos);
}

class SendListCsvRead : public testing::Test {
protected:
    void SetUp() override
    {
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].enabled = 1;
            // Identifiers 0x700 + i mark entries that a read leaves untouched.
            list[i].frame.id = static_cast<uint32_t>(0x700 + i);
        }
    }

    int Read(const std::string& body, int sendMode = 0)
    {
        const std::string title = kit::Utf8ToGbk(send_list_csv::TitleLine(kEnglishTitles));
        // Drops TitleLine's last character and puts CR LF in its place, then appends the body; the
        // return value is the number of row lines read.
        return send_list_csv::Read(title.substr(0, title.size() - 1) + "\r\n" + body, sendMode, list);
    }

    SendList list{};
};

TEST_F(SendListCsvRead, ExportThenImportGivesTheSameRowsByteForByte)
{
    std::vector<SendRow> rows = DefaultRows();
    rows[0] = SendRow{TRUE, 0, 0, "00000123", "11 22 33 "};
    rows[5] = SendRow{FALSE, 1, 0, "1ABCDEF0", "01 02 03 04 05 06 07 08 "};
    rows[6] = SendRow{TRUE, 1, 1, "1ABCDEF1", "11 22 33 "};  // a remote frame's length is its bytes
    rows[99] = SendRow{TRUE, 1, 1, "00000007", ""};
    const SendList expected = Entries(rows);
    const std::string file = send_list_csv::Format(kChineseTitles, rows, true);

    // The send mode given to Read becomes each entry's sendType.
    EXPECT_EQ(send_list_csv::Read(file, 2, list), 100);
    std::vector<SendRow> reread;
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].enabled, expected[i].enabled);
        EXPECT_EQ(list[i].frame.id, expected[i].frame.id);
        EXPECT_EQ(list[i].frame.dataLen, expected[i].frame.dataLen);
        EXPECT_EQ(list[i].frame.isExtended, expected[i].frame.isExtended);
        EXPECT_EQ(list[i].frame.isRemote, expected[i].frame.isRemote);
        EXPECT_TRUE(std::equal(std::begin(list[i].frame.data), std::end(list[i].frame.data), expected[i].frame.data));
        EXPECT_EQ(list[i].frame.sendType, 2);  // the list box's send mode, not the file's
        reread.push_back(RowFromEntry(list[i].enabled, list[i].frame));
    }
    // Formatting the rows rebuilt from the imported list reproduces the exported file exactly.
    EXPECT_EQ(send_list_csv::Format(kChineseTitles, reread, true), file);
}

TEST_F(SendListCsvRead, FieldsAsTheImportReadsThem)
{
    // An enabled value of 2 reads as 1; a nine-digit identifier keeps its low 32 bits; an
    // isExtended of 258 keeps its low byte; "zz" reads as 0; and nine data pieces are cut to
    // eight.
    EXPECT_EQ(Read("1,0,0,  00000123,11 22 33 \r\n"
                   "2,1,0,1FFFFFFFF,\r\n"
                   ",258,1,  zz,1 2 3 4 5 6 7 8 9\r\n"
                   "0,0,0,0,  \r\n"),
              4);
    EXPECT_EQ(list[0].enabled, 1);
    EXPECT_EQ(list[0].frame.id, 0x123u);
    EXPECT_EQ(list[0].frame.dataLen, 3);
    EXPECT_EQ(list[0].frame.data[2], 0x33);
    EXPECT_EQ(list[0].frame.hasTimestamp, 1);
    EXPECT_EQ(list[1].enabled, 1);
    EXPECT_EQ(list[1].frame.id, 0xFFFFFFFFu);  // neither masked nor tested
    EXPECT_EQ(list[1].frame.dataLen, 0);
    EXPECT_EQ(list[2].enabled, 1);
    EXPECT_EQ(list[2].frame.isExtended, 2);  // low eight bits
    EXPECT_EQ(list[2].frame.isRemote, 1);
    EXPECT_EQ(list[2].frame.id, 0u);
    EXPECT_EQ(list[2].frame.dataLen, 8);
    // A data field of blanks alone gives length 0.
    EXPECT_EQ(list[3].enabled, 0);
    EXPECT_EQ(list[3].frame.dataLen, 0);
    EXPECT_EQ(list[4].frame.id, 0x704u);  // rows after the last line keep their entries
}

TEST_F(SendListCsvRead, ShortLinesLeaveTheirRowAndTheRestIsRead)
{
    // A line with fewer than four fields and an empty line each use up a row without changing it.
    // The third line therefore lands in row 2, and all three lines are counted.
    EXPECT_EQ(Read("1,0,0\r\n\r\n0,0,0,  00000002,01\r\n"), 3);
    EXPECT_EQ(list[0].frame.id, 0x700u);
    EXPECT_EQ(list[1].frame.id, 0x701u);
    EXPECT_EQ(list[2].frame.id, 2u);
    EXPECT_EQ(list[2].enabled, 0);
}

TEST_F(SendListCsvRead, ThePieceAfterTheLastLineFeedIsNotRead)
{
    // The text after the final CR LF is not counted, and row 1 keeps its SetUp identifier.
    EXPECT_EQ(Read("0,0,0,1,\r\n0,0,0,2,"), 1);
    EXPECT_EQ(list[0].frame.id, 1u);
    EXPECT_EQ(list[1].frame.id, 0x701u);
}

struct LanguagePair {
    const char* name;
    const send_list_csv::ColumnTitles* written;
};

void PrintTo(const LanguagePair& c, std::ostream* out)
{
    *out << c.name;
}

class SendListCsvLanguages : public testing::TestWithParam<LanguagePair> {};

// The title line is skipped by its line end, so a file written in either language, whose
// titles differ in length, imports row for row.
TEST_P(SendListCsvLanguages, AFileWrittenInEitherLanguageImportsRowForRow)
{
    std::vector<SendRow> rows = DefaultRows();
    for (int i = 0; i < CCANGlobal::kSendListRows; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", 0x100 + i);
        // Even rows are ticked and odd ones not; identifiers run from 0x100.
        rows[static_cast<std::size_t>(i)] = SendRow{i % 2 == 0 ? TRUE : FALSE, 0, 0, id, "01 02 "};
    }
    SendList list{};
    EXPECT_EQ(send_list_csv::Read(send_list_csv::Format(*GetParam().written, rows, true), 0, list), 100);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].frame.id, 0x100u + i);
        EXPECT_EQ(list[i].enabled, i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(list[i].frame.dataLen, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Titles, SendListCsvLanguages,
                         testing::Values(LanguagePair{"Chinese", &kChineseTitles},
                                         LanguagePair{"English", &kEnglishTitles}),
                         [](const testing::TestParamInfo<LanguagePair>& info) { return info.param.name; });

TEST_F(SendListCsvRead, BadFilesNeitherCrashNorOverrun)
{
    // An empty file, a title without its line end and a title with no rows all read 0 rows.
    EXPECT_EQ(send_list_csv::Read("", 0, list), 0);
    EXPECT_EQ(send_list_csv::Read("a title without its line end", 0, list), 0);
    EXPECT_EQ(send_list_csv::Read("EnSend,a,b,c,d\r\n", 0, list), 0);

    std::string binary;
    for (int i = 0; i < 20000; ++i) binary += static_cast<char>((i * 131) & 0xFF);
    // Arbitrary bytes only have to be read without crashing; the result is not checked.
    send_list_csv::Read(binary, 0, list);

    std::string many;
    for (int i = 0; i < 500; ++i) many += "1,0,0,  00000001,01\r\n";
    // Lines beyond the list's 100 rows are neither stored nor counted.
    EXPECT_EQ(Read(many), 100);

    // An identifier of 100000 digits still ends as 0xFFFFFFFF, and a data field of 100000 digits
    // is one piece, so its length is 1.
    const std::string longLine = "1,0,0," + std::string(100000, 'F') + "," + std::string(100000, '1') + "\r\n";
    EXPECT_EQ(Read(longLine), 1);
    EXPECT_EQ(list[0].frame.id, 0xFFFFFFFFu);
    EXPECT_EQ(list[0].frame.dataLen, 1);
}

TEST(SendListCsvFiles, WriteAndReadBackOrReportFailure)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "list.csv").string();
    // ReadFile returns the bytes as written, CR LF included, and a second write replaces the
    // first.
    EXPECT_EQ(send_list_csv::WriteFile(path, "a\r\nb"), kit::SaveResult::Saved);
    EXPECT_EQ(send_list_csv::ReadFile(path), std::optional<std::string>("a\r\nb"));
    EXPECT_EQ(send_list_csv::WriteFile(path, "c"), kit::SaveResult::Saved);
    EXPECT_EQ(send_list_csv::ReadFile(path), std::optional<std::string>("c"));

    // A directory path cannot be written and gives FailedFileKept; a missing file gives an empty
    // optional.
    EXPECT_EQ(send_list_csv::WriteFile(dir.path().string(), "x"), kit::SaveResult::FailedFileKept);
    EXPECT_FALSE(send_list_csv::ReadFile((dir.path() / "missing.csv").string()).has_value());
}

}  // namespace
