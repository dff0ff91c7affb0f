/*
 * Checks CErrorInfo, the record behind one error row: code, capture register, receive and transmit
 * counters, arbitration-lost value, time and language, and the texts it formats from them.
 * Parameterised cases decode the capture byte and the arbitration value into each text in the
 * record's own language. A time case pins the millisecond format. Copy cases show when texts are
 * rebuilt and when they stay, and GetCodeName is checked on its own for named and unnamed values.
 */
#include "ErrorInfo.h"

#include <gtest/gtest.h>

namespace {

// The English cases use 9, and one case uses 0, which also gives English.
constexpr int32_t kEnglish = 9;

// The receive and transmit counters are fixed at distinctive values so the copy tests can see them
// carried over.
CErrorInfo MakeRecord(int32_t language, uint32_t code, BYTE capture, BYTE arbLost,
                      SYSTEMTIME time = {})
{
    CErrorInfo record;
    record.language = language;
    record.code = code;
    record.capture = capture;
    record.rxErrors = 0x12;
    record.txErrors = 0x34;
    record.arbLost = arbLost;
    record.time = time;
    return record;
}

// One case: the raw inputs and the five texts the record must produce from them.
struct TextCase {
    const char* name;
    int32_t language;
    uint32_t code;
    BYTE capture;
    BYTE arbLost;
    const char* codeText;
    const char* typeText;
    const char* directionText;
    const char* segmentText;
    const char* arbitrationText;
};

// Lets gtest print the case's name rather than its bytes when a case fails.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ErrorTexts : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorTexts, DecodeTheRegistersInTheRecordsLanguage)
{
    const TextCase& c = GetParam();
    CErrorInfo record = MakeRecord(c.language, c.code, c.capture, c.arbLost);
    // The code text is the code in eight hex digits, a colon and its name; values without a single
    // name, such as 0x11 or 0x80, leave nothing after the colon.
    EXPECT_EQ(record.GetErrorCodeText(), c.codeText);
    EXPECT_EQ(record.GetErrorTypeText(), c.typeText);
    EXPECT_EQ(record.GetDirectionText(), c.directionText);
    EXPECT_EQ(record.GetSegmentText(), c.segmentText);
    // Arbitration text appears only for code 0x8 and uses the low five bits. Values 0 to 10 read
    // as bit v+1, 11 is SRTR, 12 is IDE, 13 to 30 read as bit v-1 and 31 is ERTR, so 0xE0 reads as
    // bit 1.
    EXPECT_EQ(record.GetArbitrationLostText(), c.arbitrationText);
}

// The capture byte splits into bits 7-6 for the type, bit 5 for the direction and bits 4-0 for the
// segment. For example, 0x68 = 0110 1000 gives "0 1", "1" and "0 1 0 0 0". Segments 0, 11 and 31
// have no name, so only their bits show.
INSTANTIATE_TEST_SUITE_P(
    Records, ErrorTexts,
    testing::Values(
        TextCase{"bus_error_chinese", 4, 0x10, 0x03, 0, "0x00000010:CAN控制器总线错误", "0 0:位错误",
                 "0:发送错误", "0 0 0 1 1:帧开始", ""},
        TextCase{"bus_error_english", kEnglish, 0x10, 0x03, 0, "0x00000010:CANBus Err", "0 0:Bit Err",
                 "0:Send Err", "0 0 0 1 1:Frm Start", ""},
        TextCase{"format_error_receiving_chinese", 4, 0x10, 0x68, 0, "0x00000010:CAN控制器总线错误",
                 "0 1:格式错误", "1:接收错误", "0 1 0 0 0:CRC序列", ""},
        TextCase{"format_error_receiving_english", 0, 0x10, 0x68, 0, "0x00000010:CANBus Err",
                 "0 1:Format Err", "1:Receive Err", "0 1 0 0 0:CRC Series", ""},
        TextCase{"fill_error_overflow_flag", kEnglish, 0x1, 0x9C, 0, "0x00000001:CAN FIFO overflow",
                 "1 0:Fill Err", "0:Send Err", "1 1 1 0 0:OverFlow", ""},
        TextCase{"other_error_unnamed_segment", 4, 0x20, 0xFF, 0, "0x00000020:总线关闭错误",
                 "1 1:其它错误", "1:接收错误", "1 1 1 1 1", ""},
        TextCase{"segment_eleven_has_no_name", 4, 0x10, 0x0B, 0, "0x00000010:CAN控制器总线错误",
                 "0 0:位错误", "0:发送错误", "0 1 0 1 1", ""},
        TextCase{"segment_zero_has_no_name", kEnglish, 0x4, 0x00, 0x1F, "0x00000004:CAN Err Passive",
                 "0 0:Bit Err", "0:Send Err", "0 0 0 0 0", ""},
        TextCase{"unnamed_code", kEnglish, 0x80, 0x02, 0, "0x00000080:", "0 0:Bit Err", "0:Send Err",
                 "0 0 0 1 0:ID28-ID21", ""},
        TextCase{"combined_bits_unnamed", 4, 0x11, 0x11, 0, "0x00000011:", "0 0:位错误", "0:发送错误",
                 "1 0 0 0 1:活动错误标志", ""},
        TextCase{"library_code_chinese", 4, 0x30003, 0x1A, 0,
                 "0x00030003:打开Socket的连接时失败，可能设备连接已经存在", "0 0:位错误", "0:发送错误",
                 "1 1 0 1 0:帧结束", ""},
        TextCase{"library_code_english", kEnglish, 0x30000, 0x19, 0,
                 "0x00030000:The Param RefType Of SetReference Or GetReference Is Not Exited",
                 "0 0:Bit Err", "0:Send Err", "1 1 0 0 1:Reply Channel", ""},
        TextCase{"library_gap_unnamed", kEnglish, 0x30001, 0, 0, "0x00030001:", "0 0:Bit Err",
                 "0:Send Err", "0 0 0 0 0", ""},
        TextCase{"lost_at_first_bit", 4, 0x8, 0, 0, "0x00000008:CAN控制器仲裁丢失", "0 0:位错误",
                 "0:发送错误", "0 0 0 0 0", "丢失在位:1"},
        TextCase{"lost_at_bit_eleven", kEnglish, 0x8, 0, 10, "0x00000008:CAN Lose", "0 0:Bit Err",
                 "0:Send Err", "0 0 0 0 0", "Lose At Bit:11"},
        TextCase{"lost_at_srtr", 4, 0x8, 0, 11, "0x00000008:CAN控制器仲裁丢失", "0 0:位错误",
                 "0:发送错误", "0 0 0 0 0", "丢失在SRTR位"},
        TextCase{"lost_at_ide", kEnglish, 0x8, 0, 12, "0x00000008:CAN Lose", "0 0:Bit Err",
                 "0:Send Err", "0 0 0 0 0", "Lose At IDE"},
        TextCase{"lost_in_extension", 4, 0x8, 0, 13, "0x00000008:CAN控制器仲裁丢失", "0 0:位错误",
                 "0:发送错误", "0 0 0 0 0", "丢失在位:12"},
        TextCase{"lost_at_last_extension_bit", kEnglish, 0x8, 0, 30, "0x00000008:CAN Lose",
                 "0 0:Bit Err", "0:Send Err", "0 0 0 0 0", "Lose At Bit:29"},
        TextCase{"lost_at_ertr", kEnglish, 0x8, 0, 31, "0x00000008:CAN Lose", "0 0:Bit Err",
                 "0:Send Err", "0 0 0 0 0", "Lose At ERTR"},
        TextCase{"lost_reads_low_five_bits", 4, 0x8, 0, 0xE0, "0x00000008:CAN控制器仲裁丢失",
                 "0 0:位错误", "0:发送错误", "0 0 0 0 0", "丢失在位:1"},
        TextCase{"no_arbitration_text_for_other_codes", 4, 0x4, 0, 31, "0x00000004:CAN控制器消极错误",
                 "0 0:位错误", "0:发送错误", "0 0 0 0 0", ""}),
    [](const auto& info) { return info.param.name; });

// Only hours, minutes, seconds and milliseconds show. The milliseconds are followed by three
// zeros, so 42 ms becomes ".042000", and the date fields are ignored.
TEST(ErrorInfoTime, MillisecondsAreTheFractionOfTheSecond)
{
    struct {
        SYSTEMTIME time;
        const char* text;
    } const cases[] = {
        {{2026, 12, 1, 14, 9, 5, 3, 42}, "09:05:03.042000"},
        {{2026, 12, 1, 14, 23, 59, 59, 999}, "23:59:59.999000"},
        {{2026, 1, 4, 1, 0, 0, 0, 0}, "00:00:00.000000"},
    };
    for (const auto& c : cases) {
        CErrorInfo record = MakeRecord(4, 0x10, 0, 0, c.time);
        EXPECT_EQ(record.GetTimeText(), c.text);
    }
}

TEST(ErrorInfoCopy, KeepsRawValuesAndLanguageAndRebuildsTexts)
{
    // The English source has capture 0x68 and arbitration 31, so every one of its texts differs
    // from the Chinese target's.
    CErrorInfo english = MakeRecord(kEnglish, 0x8, 0x68, 31, {2026, 5, 2, 3, 1, 2, 3, 4});
    EXPECT_EQ(english.GetErrorCodeText(), "0x00000008:CAN Lose");

    CErrorInfo target = MakeRecord(4, 0x10, 0x03, 0);
    EXPECT_EQ(target.GetErrorCodeText(), "0x00000010:CAN控制器总线错误");
    // Assignment takes the raw fields and the language, then rebuilds every text in the copied
    // language.
    target = english;
    EXPECT_EQ(target.language, kEnglish);
    EXPECT_EQ(target.rxErrors, 0x12);
    EXPECT_EQ(target.txErrors, 0x34);
    EXPECT_EQ(target.time.wMilliseconds, 4);
    EXPECT_EQ(target.GetErrorCodeText(), "0x00000008:CAN Lose");
    EXPECT_EQ(target.GetErrorTypeText(), "0 1:Format Err");
    EXPECT_EQ(target.GetArbitrationLostText(), "Lose At ERTR");
    EXPECT_EQ(target.GetTimeText(), "01:02:03.004000");

    // Copy construction and copy-initialisation behave the same, giving the receive direction from
    // 0x68.
    const CErrorInfo constructed(target);
    CErrorInfo copy = constructed;
    EXPECT_EQ(copy.GetDirectionText(), "1:Receive Err");
}

TEST(ErrorInfoCopy, FormattedRecordKeepsItsTextsUntilTheNextCopy)
{
    CErrorInfo record = MakeRecord(4, 0x10, 0x03, 0);
    EXPECT_EQ(record.GetErrorTypeText(), "0 0:位错误");
    // Texts are formatted once, so changing the language field afterwards leaves them unchanged.
    record.language = kEnglish;  // texts are built once
    EXPECT_EQ(record.GetErrorTypeText(), "0 0:位错误");

    CErrorInfo& self = record;
    record = self;  // copying onto itself changes nothing
    EXPECT_EQ(record.GetErrorTypeText(), "0 0:位错误");

    record = CErrorInfo(record);  // a real copy rebuilds in the language it carries
    EXPECT_EQ(record.GetErrorTypeText(), "0 0:Bit Err");
}

TEST(ErrorInfoCodeName, UnnamedValuesHaveNoName)
{
    // GetCodeName names one exact value in the given language.
    EXPECT_STREQ(CErrorInfo::GetCodeName(0x20000, 4), "设备索引号已经被占用");
    EXPECT_STREQ(CErrorInfo::GetCodeName(0x30007, kEnglish), "Send Too Fast");
    // Zero, 0x80, the combination 0x3, library values without a name and values past the library
    // range all give nullptr.
    for (uint32_t code : {0u, 0x80u, 0x3u, 0x30001u, 0x30008u, 0x40000u}) {
        EXPECT_EQ(CErrorInfo::GetCodeName(code, 4), nullptr) << code;
    }
}

}  // namespace
