// Reading and normalising the send dialogs' fields into requests.
#include "SendFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>

namespace {

using namespace send_fields;

// Each text goes through both readers. ReadHex skips leading blanks, takes a sign and an optional
// 0x prefix, stops at the first non-digit and keeps the low 32 bits. So "123456789" (nine digits)
// gives 0x23456789, and "-99999999999" negates 0x99999999 to 0x66666667. ReadDecimal also stops at
// the first non-digit, so "1f" gives 1 and "  0x1F" gives 0. Instead of wrapping, it saturates at
// INT_MAX and INT_MIN.
TEST(SendFieldNumbers, ReadAsTheCLibraryReadsThem)
{
    struct Case {
        const char* text;
        uint32_t hex;
        int decimal;
    };
    const Case cases[] = {
        {"1f", 0x1F, 1},          {"  0x1F", 0x1F, 0},        {"7FFg", 0x7FF, 7},
        {"-1", 0xFFFFFFFF, -1},   {"zz", 0, 0},               {"", 0, 0},
        {"123456789", 0x23456789, 123456789},                   {"99999999999", 0x99999999, INT_MAX},
        {"-99999999999", 0x66666667, INT_MIN},                  {" +12 3", 0x12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadHex(c.text), c.hex);
        EXPECT_EQ(ReadDecimal(c.text), c.decimal);
    }
}

TEST(SendFieldData, DecimalAndHexConvertBothWays)
{
    // The second argument picks the direction: false turns hex pieces into decimal, true turns
    // decimal pieces into two-digit hex, and every output piece is followed by one blank.
    EXPECT_EQ(ConvertDataText("FF 10", false), "255 16 ");
    EXPECT_EQ(ConvertDataText("255 16 ", true), "FF 10 ");
    // A text of blanks alone has no pieces and gives an empty string, not a lone blank.
    EXPECT_EQ(ConvertDataText("  ", true), "");
    // Values outside a byte keep their low eight bits: 256 becomes 00 and -1 becomes FF.
    EXPECT_EQ(ConvertDataText("256 -1", true), "00 FF ");
}

// A send-list entry of each kind shown as a table row, and the frame the row sends.
struct StoredCase {
    const char* name;
    uint8_t extended;
    uint8_t remote;
    // The length stored in the entry, which may exceed eight to check the clamp.
    uint8_t dataLen;
    const char* shown;  // the data cell
    // The length the collected frame must carry: the stored length capped at eight.
    uint8_t sentLen;
};

// Lets gtest print the case name instead of raw struct bytes in failure messages.
void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredRowTest : public testing::TestWithParam<StoredCase> {};

// The row shows the stored bytes, at most eight, remote frame or not: their number is the length
// the frame goes out with, so a row built again from the send list sends what it sent before.
TEST_P(StoredRowTest, ShowsTheStoredBytesAndSendsTheStoredFrame)
{
    const StoredCase& c = GetParam();
    CanFrame stored{};
    // Both identifiers fit their range (11 bits standard, 29 bits extended), so collecting the row
    // again cuts nothing and raises no warning.
    stored.id = c.extended ? 0x1ABCDEF : 0x123;
    stored.isExtended = c.extended;
    stored.isRemote = c.remote;
    stored.dataLen = c.dataLen;
    // Only eight data bytes exist; filled as 0x11, 0x22 … 0x88 they match the shown texts.
    for (int i = 0; i < std::min<int>(c.dataLen, 8); ++i) stored.data[i] = static_cast<uint8_t>(0x11 * (i + 1));

    std::vector<SendRow> rows{RowFromEntry(1, stored)};
    EXPECT_EQ(rows[0].enabled, TRUE);
    // Identifiers are shown as eight uppercase hex digits, zero-padded.
    EXPECT_EQ(rows[0].idText, c.extended ? "01ABCDEF" : "00000123");
    EXPECT_EQ(rows[0].isExtended, c.extended);
    EXPECT_EQ(rows[0].isRemote, c.remote);
    EXPECT_EQ(rows[0].dataText, c.shown);

    // The default AdvancedFields read the table's hex texts as hex, and layout 0 is the plain one,
    // so the texts RowFromEntry produced are read back unchanged.
    AdvancedFields fields;
    SendList sendList{};
    SendRequest request;
    CollectRows(rows, fields, 0, sendList, request);
    ASSERT_EQ(request.frames.size(), 1u);
    const CanFrame& sent = request.frames[0];
    EXPECT_EQ(sent.id, stored.id);
    EXPECT_EQ(sent.isExtended, c.extended);
    EXPECT_EQ(sent.isRemote, c.remote);
    EXPECT_EQ(sent.dataLen, c.sentLen);
    // Bytes past the sent length must be zero, so a stored length of twelve leaves no stray data
    // in the frame.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sent.data[i], i < c.sentLen ? stored.data[i] : 0) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StoredRowTest,
    testing::Values(StoredCase{"standard_data_empty", 0, 0, 0, "", 0},
                    StoredCase{"standard_data_three_bytes", 0, 0, 3, "11 22 33 ", 3},
                    StoredCase{"extended_data_eight_bytes", 1, 0, 8, "11 22 33 44 55 66 77 88 ", 8},
                    StoredCase{"standard_remote_empty", 0, 1, 0, "", 0},
                    StoredCase{"extended_remote_three_bytes", 1, 1, 3, "11 22 33 ", 3},
                    StoredCase{"standard_remote_eight_bytes", 0, 1, 8, "11 22 33 44 55 66 77 88 ", 8},
                    StoredCase{"data_length_above_eight", 0, 0, 12, "11 22 33 44 55 66 77 88 ", 8},
                    StoredCase{"remote_length_above_eight", 1, 1, 12, "11 22 33 44 55 66 77 88 ", 8}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// ---- BuildBaseRequest: field texts against the request and the texts written back ----

struct BaseCase {
    const char* name;
    BaseFields fields;
    // 0 is the plain identifier layout, where out-of-range identifiers are cut and warned about; 1
    // is the register layout, where low bits are cleared instead.
    int showIdFmt;
    // expected
    uint32_t id;
    std::vector<uint8_t> data;
    // The expected return of BuildBaseRequest: true only when an identifier lost bits.
    bool warned;
    BaseFields shown;  // the texts after the rule
    int framesPerSend;
    // -1 is kept as it is, unlike other unreadable or negative counts.
    int count;
    int interval;
};

void PrintTo(const BaseCase& c, std::ostream* out) { *out << c.name; }

// framesPerSendText is preset to "10", but it only counts when grouping is 1;
// SingleLeavesGroupText shows it left alone otherwise.
BaseFields Base(const char* id, const char* data, const char* count = "1", const char* interval = "0")
{
    BaseFields fields;
    fields.idText = id;
    fields.dataText = data;
    fields.framesPerSendText = "10";
    fields.countText = count;
    fields.intervalText = interval;
    return fields;
}

BaseFields WithType(BaseFields fields, int extended)
{
    fields.frameType = extended;
    return fields;
}

BaseFields Grouped(BaseFields fields, int grouping, const char* framesPerSend)
{
    fields.grouping = grouping;
    fields.framesPerSendText = framesPerSend;
    return fields;
}

const std::vector<uint8_t> kDefaultData{0, 1, 2, 3, 4, 5, 6, 7};
const char* const kDefaultDataText = "00 01 02 03 04 05 06 07 ";

// Standard identifiers keep their low 11 bits and extended ones their low 29, with a warning when
// bits are lost: 0x800 becomes 0 and 0x3FFFFFFF becomes 0x1FFFFFFF. Data pieces are hex; at most
// eight are kept and each keeps its low byte. A doubled blank yields a zero byte, but leading and
// trailing blanks add none. A negative interval becomes 0. A grouped frames-per-send below one
// becomes 1. Every text is written back normalised.
const BaseCase kBaseCases[] = {
    {"Defaults", Base("00000000", kDefaultDataText), 0, 0, kDefaultData, false,
     Base("00000000", kDefaultDataText), 1, 1, 0},
    {"StandardAboveRange", Base("800", ""), 0, 0, {}, true, Base("00000000", ""), 1, 1, 0},
    {"ExtendedAtLimit", WithType(Base("1FFFFFFF", ""), 1), 0, 0x1FFFFFFF, {}, false,
     WithType(Base("1FFFFFFF", ""), 1), 1, 1, 0},
    {"ExtendedAboveRange", WithType(Base("3FFFFFFF", ""), 1), 0, 0x1FFFFFFF, {}, true,
     WithType(Base("1FFFFFFF", ""), 1), 1, 1, 0},
    {"RegisterLayoutStandard", Base("FFFF", ""), 1, 0xFFE0, {}, false, Base("0000FFE0", ""), 1, 1, 0},
    {"RegisterLayoutExtended", WithType(Base("FFFFFFFF", ""), 1), 1, 0xFFFFFFF8, {}, false,
     WithType(Base("FFFFFFF8", ""), 1), 1, 1, 0},
    {"NoNumberIdentifier", Base("xyz", "1 2 3"), 0, 0, {1, 2, 3}, false, Base("00000000", "01 02 03 "), 1, 1, 0},
    {"TenPieces", Base("1", "1 2 3 4 5 6 7 8 9 10"), 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}, false,
     Base("00000001", "01 02 03 04 05 06 07 08 "), 1, 1, 0},
    {"PieceKeepsLowByte", Base("0", "123"), 0, 0, {0x23}, false, Base("00000000", "23 "), 1, 1, 0},
    {"DoubleBlankIsAnEmptyPiece", Base("0", " 1  2 "), 0, 0, {1, 0, 2}, false, Base("00000000", "01 00 02 "), 1,
     1, 0},
    {"OnlyBlanks", Base("0", "    "), 0, 0, {}, false, Base("00000000", ""), 1, 1, 0},
    {"EndlessCount", Base("0", "", "-1"), 0, 0, {}, false, Base("00000000", "", "-1"), 1, -1, 0},
    {"LettersCount", Base("0", "", "abc"), 0, 0, {}, false, Base("00000000", "", "0"), 1, 0, 0},
    {"NegativeInterval", Base("0", "", "2", "-50"), 0, 0, {}, false, Base("00000000", "", "2", "0"), 1, 2, 0},
    {"Interval", Base("0", "", " 3", "100ms"), 0, 0, {}, false, Base("00000000", "", "3", "100"), 1, 3, 100},
    {"GroupedZeroBecomesOne", Grouped(Base("0", ""), 1, "0"), 0, 0, {}, false,
     Grouped(Base("00000000", ""), 1, "1"), 1, 1, 0},
    {"GroupedNegativeBecomesOne", Grouped(Base("0", ""), 1, "-7"), 0, 0, {}, false,
     Grouped(Base("00000000", ""), 1, "1"), 1, 1, 0},
    {"GroupedFive", Grouped(Base("0", ""), 1, " 5x"), 0, 0, {}, false, Grouped(Base("00000000", ""), 1, "5"),
     5, 1, 0},
    {"SingleLeavesGroupText", Grouped(Base("0", ""), 0, "0"), 0, 0, {}, false,
     Grouped(Base("00000000", ""), 0, "0"), 1, 1, 0},
};

class BuildBaseRequestTest : public testing::TestWithParam<BaseCase> {};

TEST_P(BuildBaseRequestTest, RequestAndWrittenBackTexts)
{
    const BaseCase& c = GetParam();
    BaseFields fields = c.fields;
    // These inputs are the same for every case and must come out as sendType 2, isRemote 1 and
    // idIncrement 1.
    fields.sendMode = 2;
    fields.frameFormat = 1;
    fields.increment = TRUE;
    SendRequest request;
    // Stale frames from an earlier request must not survive; exactly one frame is expected.
    request.frames.resize(3);  // an earlier request is replaced
    EXPECT_EQ(BuildBaseRequest(fields, c.showIdFmt, request), c.warned);

    ASSERT_EQ(request.frames.size(), 1u);
    const CanFrame& frame = request.frames[0];
    EXPECT_EQ(frame.id, c.id);
    // frameType is copied straight into isExtended.
    EXPECT_EQ(frame.isExtended, c.fields.frameType);
    EXPECT_EQ(frame.isRemote, 1);
    EXPECT_EQ(frame.sendType, 2);
    // The base request always carries a timestamp flag with a zero timestamp.
    EXPECT_EQ(frame.hasTimestamp, 1);
    EXPECT_EQ(frame.timestamp, 0u);
    ASSERT_EQ(frame.dataLen, c.data.size());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(frame.data[i], i < c.data.size() ? c.data[i] : 0) << i;
    EXPECT_EQ(request.framesPerSend, c.framesPerSend);
    EXPECT_EQ(request.idIncrement, 1);
    EXPECT_EQ(request.count, c.count);
    EXPECT_EQ(request.interval, c.interval);
    // frameInterval is never set by the base dialog and stays 0.
    EXPECT_EQ(request.frameInterval, 0);

    // The fields are passed by reference and rewritten with the normalised texts shown after the
    // rule.
    EXPECT_EQ(fields.idText, c.shown.idText);
    EXPECT_EQ(fields.dataText, c.shown.dataText);
    EXPECT_EQ(fields.framesPerSendText, c.shown.framesPerSendText);
    EXPECT_EQ(fields.countText, c.shown.countText);
    EXPECT_EQ(fields.intervalText, c.shown.intervalText);
}

INSTANTIATE_TEST_SUITE_P(Fields, BuildBaseRequestTest, testing::ValuesIn(kBaseCases),
                         [](const testing::TestParamInfo<BaseCase>& info) { return info.param.name; });

// ---- CollectRows ----

class CollectRowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every row starts unticked, standard, data, with identifier "0" and no data. The send
        // list is filled with enabled entries so each test can see its entries overwritten.
        rows.resize(CCANGlobal::kSendListRows);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = SendRow{FALSE, 0, 0, "0", ""};
        fields.sendMode = 3;
        fields.countText = "2";
        fields.intervalText = "10";
        fields.frameIntervalText = "0";
        sendList.fill(SendListEntry{1, CanFrame{}});
    }

    std::vector<SendRow> rows;
    AdvancedFields fields;
    SendList sendList;
    SendRequest request;
};

TEST_F(CollectRowsTest, TickedRowsFormTheRequestInTableOrder)
{
    // SendRow fields are enabled, isExtended, isRemote, idText and dataText. Row 7 is extended,
    // row 2 is remote and row 50 is unticked.
    rows[7] = SendRow{TRUE, 1, 0, "1abc", "1 2"};
    rows[2] = SendRow{TRUE, 0, 1, "12", "aa"};  // a remote row keeps the data typed into it
    rows[50] = SendRow{FALSE, 0, 0, "55", "5"};
    // Every identifier fits its range, so nothing warns.
    EXPECT_FALSE(CollectRows(rows, fields, 0, sendList, request));

    ASSERT_EQ(request.frames.size(), 2u);
    // Row 2 comes first although it was set later: frames follow table order.
    EXPECT_EQ(request.frames[0].id, 0x12u);
    EXPECT_EQ(request.frames[0].isRemote, 1);
    EXPECT_EQ(request.frames[0].dataLen, 1);
    EXPECT_EQ(request.frames[0].data[0], 0xAA);
    EXPECT_EQ(request.frames[1].id, 0x1ABCu);
    EXPECT_EQ(request.frames[1].isExtended, 1);
    EXPECT_EQ(request.frames[1].sendType, 3);
    // The advanced dialog always sends one frame per send with no identifier increment; count and
    // interval come from its fields.
    EXPECT_EQ(request.framesPerSend, 1);
    EXPECT_EQ(request.idIncrement, 0);
    EXPECT_EQ(request.count, 2);
    EXPECT_EQ(request.interval, 10);
    EXPECT_EQ(request.frameInterval, 0);

    EXPECT_EQ(rows[7].idText, "00001ABC");
    EXPECT_EQ(rows[7].dataText, "01 02 ");
    EXPECT_EQ(rows[2].dataText, "AA ");
    // Every row reaches the send list, ticked or not.
    EXPECT_EQ(sendList[50].enabled, 0);
    EXPECT_EQ(sendList[50].frame.id, 0x55u);
    EXPECT_EQ(sendList[7].enabled, 1);
    EXPECT_EQ(sendList[7].frame.data[1], 2);
    // Entry 0 was enabled by SetUp; its unticked default row writes 0 over it.
    EXPECT_EQ(sendList[0].enabled, 0);
}

// In plain layout 0xFFF becomes 0x7FF and 0xFFFFFFFF becomes 0x1FFFFFFF. The single true return
// covers both cut rows. In register layout (1) the low five or three bits are cleared instead, and
// nothing warns.
TEST_F(CollectRowsTest, IdentifiersCutToRangeWarnOnceInPlainLayout)
{
    rows[0] = SendRow{TRUE, 0, 0, "FFF", ""};
    rows[1] = SendRow{TRUE, 1, 0, "FFFFFFFF", ""};
    EXPECT_TRUE(CollectRows(rows, fields, 0, sendList, request));
    EXPECT_EQ(rows[0].idText, "000007FF");
    EXPECT_EQ(rows[1].idText, "1FFFFFFF");

    rows[0] = SendRow{TRUE, 0, 0, "FFFF", ""};
    rows[1] = SendRow{TRUE, 1, 0, "FFFFFFFF", ""};
    EXPECT_FALSE(CollectRows(rows, fields, 1, sendList, request));
    EXPECT_EQ(rows[0].idText, "0000FFE0");
    EXPECT_EQ(rows[1].idText, "FFFFFFF8");
}

TEST_F(CollectRowsTest, DecimalTableIsReadAndShownInDecimal)
{
    // With hex off, data pieces are read and written back as decimal.
    fields.hex = false;
    fields.countText = "x";
    fields.intervalText = "-3";
    fields.frameIntervalText = "-20";
    rows[0] = SendRow{TRUE, 0, 0, "1", "255 16 300"};
    CollectRows(rows, fields, 0, sendList, request);
    ASSERT_EQ(request.frames.size(), 1u);
    EXPECT_EQ(request.frames[0].data[0], 255);
    EXPECT_EQ(request.frames[0].data[1], 16);
    // 300 keeps its low byte: 300 − 256 = 44.
    EXPECT_EQ(request.frames[0].data[2], 44);
    EXPECT_EQ(rows[0].dataText, "255 16 44 ");
    // The unreadable count and the negative intervals all become 0, and their texts say so.
    EXPECT_EQ(request.count, 0);
    EXPECT_EQ(fields.countText, "0");
    EXPECT_EQ(fields.intervalText, "0");
    EXPECT_EQ(fields.frameIntervalText, "0");
}

TEST_F(CollectRowsTest, NoTickedRowGivesAnEmptyRequest)
{
    // Frames left from an earlier call are cleared even when no row is ticked.
    request.frames.resize(2);
    CollectRows(rows, fields, 0, sendList, request);
    EXPECT_TRUE(request.frames.empty());
}

}  // namespace
