/*
 * Checks the text a FrameCellFormatter gives for one cell of the frame list. Each case pairs a
 * frame, display settings, a row and a column with the exact expected string. The fixture puts the
 * frame in an item stamped 09:05:07.042 and formats it with the texts from ChineseFrameTexts. The
 * helpers build a frame and then change one property by value, so that cases can share kStd123 and
 * kExt.
 */
#include "FrameCellFormatter.h"

#include "FrameTestTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using korvane::DisplaySettings;
using korvane::FrameCellFormatter;

namespace {

// The sendType these cases treat as received; the frames with sendType 0 and 2 show the
// transmitted text instead.
constexpr uint8_t kReceived = 0xFF;

// hasTimestamp is set by default, so the time column has a stamp unless WithTimestamp clears it;
// dataLen follows the number of bytes given.
CanFrame MakeFrame(uint32_t id, bool extended, uint8_t sendType, std::initializer_list<uint8_t> data = {})
{
    CanFrame frame{};
    frame.id = id;
    frame.isExtended = extended;
    frame.sendType = sendType;
    frame.hasTimestamp = 1;
    frame.dataLen = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

// Keeps the copied bytes and only marks the frame remote, so the cases can show the data column
// ignoring bytes that the length column still counts.
CanFrame Remote(CanFrame frame, uint8_t dataLen)
{
    frame.isRemote = 1;
    frame.dataLen = dataLen;
    return frame;
}

CanFrame WithTimestamp(CanFrame frame, uint8_t has, uint32_t stamp)
{
    frame.hasTimestamp = has;
    frame.timestamp = stamp;
    return frame;
}

// Sets dataLen apart from the bytes copied, so a length of 200 can stand next to a data array of
// eight.
CanFrame WithLength(CanFrame frame, uint8_t dataLen)
{
    frame.dataLen = dataLen;
    return frame;
}

struct CellCase {
    const char* name;
    CanFrame frame;
    DisplaySettings settings;
    int row;
    int column;
    const char* expected;
};

// Makes gtest print the case name rather than the raw bytes of the struct.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

// As the cases use them, the first field picks raw stamps (1) or clock time (any other value, 7
// included), the second sets register layout, and the third picks binary (0), decimal (1) or hex
// (2, and any other value).
constexpr DisplaySettings kHexPlain{0, 0, 2};
constexpr DisplaySettings kRawTime{1, 0, 2};

class CellText : public testing::TestWithParam<CellCase> {};

TEST_P(CellText, MatchesTheListByteForByte)
{
    const CellCase& c = GetParam();
    const FrameCellFormatter formatter(testsupport::ChineseFrameTexts(), c.settings);
    // 9, 5, 7 and 42 give the clock text "09:05:07.042.0" for the time column.
    _TM_OBJ item{};
    item.time.wHour = 9;
    item.time.wMinute = 5;
    item.time.wSecond = 7;
    item.time.wMilliseconds = 42;
    item.frame = c.frame;
    EXPECT_EQ(formatter.CellText(c.row, c.column, item), c.expected);
}

const CanFrame kStd123 = MakeFrame(0x123, false, kReceived);
const CanFrame kExt = MakeFrame(0x1ABCDEF0, true, 0);

// In register layout a standard identifier is shifted left by 5, so 0x123 becomes 0x2460, and an
// extended one by 3, so 0x1ABCDEF0 becomes 0xD5E6F780, which is 3588683648. The index is padded to
// eight digits and never cut. A length of 200 shows as 0xc8, while the data shows only the first
// eight bytes.
INSTANTIATE_TEST_SUITE_P(
    Columns, CellText,
    testing::Values(
        CellCase{"IndexRow5", kStd123, kHexPlain, 5, 0, "00000005"},
        CellCase{"IndexBeyondEightDigits", kStd123, kHexPlain, 123456789, 0, "123456789"},
        CellCase{"DirectionReceived", kStd123, kHexPlain, 0, 1, "接收"},
        CellCase{"DirectionTransmitted", MakeFrame(1, false, 2), kHexPlain, 0, 1, "发送"},
        CellCase{"RawTimeReceived", WithTimestamp(kStd123, 1, 0x1234), kRawTime, 0, 2, "0x00001234"},
        CellCase{"RawTimeTransmittedIsNone", WithTimestamp(kExt, 1, 0x1234), kRawTime, 0, 2, "无"},
        CellCase{"RawTimeWithoutStampIsNone", WithTimestamp(kStd123, 0, 0x1234), kRawTime, 0, 2, "无"},
        CellCase{"ActualTimeWithoutStampIsNone", WithTimestamp(kStd123, 0, 0), kHexPlain, 0, 2, "无"},
        CellCase{"ActualTime", kStd123, kHexPlain, 0, 2, "09:05:07.042.0"},
        CellCase{"ActualTimeForAnyOtherMode", kStd123, DisplaySettings{7, 0, 2}, 0, 2, "09:05:07.042.0"},
        CellCase{"StdHexPlain", kStd123, kHexPlain, 0, 3, "0x00000123"},
        CellCase{"StdBinaryPlain", kStd123, DisplaySettings{0, 0, 0}, 0, 3, "0000000100100011"},
        CellCase{"StdHexRegister", kStd123, DisplaySettings{0, 1, 2}, 0, 3, "0x00002460"},
        CellCase{"StdBinaryRegister", kStd123, DisplaySettings{0, 1, 0}, 0, 3, "0010010001100000"},
        CellCase{"StdDecimal", kStd123, DisplaySettings{0, 0, 1}, 0, 3, "291"},
        CellCase{"ExtDecimalRegister", kExt, DisplaySettings{0, 1, 1}, 0, 3, "3588683648"},
        CellCase{"ExtBinaryRegister", kExt, DisplaySettings{0, 1, 0}, 0, 3, "11010101111001101111011110000000"},
        CellCase{"ExtHexPlain", kExt, kHexPlain, 0, 3, "0x1abcdef0"},
        CellCase{"UnknownRadixShowsHex", kStd123, DisplaySettings{0, 0, 9}, 0, 3, "0x00000123"},
        CellCase{"NegativeRadixShowsHex", kStd123, DisplaySettings{0, 0, -1}, 0, 3, "0x00000123"},
        CellCase{"DataFrame", kStd123, kHexPlain, 0, 4, "数据帧"},
        CellCase{"RemoteFrame", Remote(kStd123, 8), kHexPlain, 0, 4, "远程帧"},
        CellCase{"StandardFrame", kStd123, kHexPlain, 0, 5, "标准帧"},
        CellCase{"ExtendedFrame", kExt, kHexPlain, 0, 5, "扩展帧"},
        CellCase{"LengthOfRemote", Remote(kStd123, 8), kHexPlain, 0, 6, "0x08"},
        CellCase{"DataThreeBytes", MakeFrame(1, false, kReceived, {0x11, 0x22, 0x33}), kHexPlain, 0, 7,
                 "11 22 33 "},
        CellCase{"DataLowerCase", MakeFrame(1, false, kReceived, {0xAB, 0x0C}), kHexPlain, 0, 7, "ab 0c "},
        CellCase{"DataEmpty", MakeFrame(1, false, kReceived), kHexPlain, 0, 7, ""},
        CellCase{"DataOfRemoteIsEmpty", Remote(MakeFrame(1, false, kReceived, {1, 2}), 2), kHexPlain, 0, 7, ""},
        CellCase{"LengthAboveEightShownAsIs", WithLength(MakeFrame(1, false, kReceived, {1, 2, 3, 4, 5, 6, 7, 8}), 200),
                 kHexPlain, 0, 6, "0xc8"},
        CellCase{"DataAboveEightStopsAtEight", WithLength(MakeFrame(1, false, kReceived, {1, 2, 3, 4, 5, 6, 7, 8}), 200),
                 kHexPlain, 0, 7, "01 02 03 04 05 06 07 08 "},
        CellCase{"ColumnOutOfRangeIsEmpty", kStd123, kHexPlain, 0, 8, ""}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

}  // namespace
