/*
 * Checks the text of every cell of the frame list, in both column sets, and of the signal list, by
 * calling the cell formatters directly on hand-built records. Each frame case lists the eleven
 * J1939 fields. The plain CAN expectations come from the same list by dropping the source and
 * destination fields, so the two sets cannot drift apart. A column one past the last must give an
 * empty string in every set.
 */
#include "ListCells.h"

#include "FrameHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The labels for the format, type and direction columns, in the order standard, extended, data,
// remote, send, receive; the expected cells below reuse them.
const FrameListTexts kTexts = {"标准帧", "扩展帧", "数据帧", "远程帧", "发送", "接收"};

struct FrameCase {
    const char* what;
    CFrameData record;
    // The row index passed to the formatter; the first field shows it as given, as 4999 shows, not
    // anything stored in the record.
    int row;
    std::vector<std::string> j1939;  // all eleven fields
};

// The default time stamp 123456 shows as "12.3456", so the time column is the stamp divided by
// 10000 with four decimals; the name is copied with at most sizeof name - 1 bytes.
CFrameData Received(const CanFrame& frame, const char* name = "--", uint32_t timestamp = 123456)
{
    CFrameData record(frame);
    record.frame.hasTimestamp = 1;
    record.frame.timestamp = timestamp;
    std::strncpy(record.name, name, sizeof record.name - 1);
    return record;
}

CFrameData Transmitted(const CanFrame& frame)
{
    CFrameData record = Received(frame);
    // Direction 1 is transmitted: such rows show "--" for the time even though the time stamp flag
    // is still set.
    record.direction = 1;
    return record;
}

CFrameData Remote(uint32_t id)
{
    // The window stores remote frames with no data.
    CanFrame frame = MakeFrame(id, {}, false);
    frame.isRemote = 1;
    return Received(frame);
}

CFrameData LongData()
{
    CFrameData record = Received(MakeFrame(0x10, {1, 2, 3, 4, 5, 6, 7, 8}, false));
    // The length field says 15 but only eight data bytes exist, so the length column shows 15
    // while the data column stops at eight bytes.
    record.frame.dataLen = 15;
    return record;
}

CFrameData WithoutTimestamp()
{
    CFrameData record = Received(MakeFrame(0x10, {}, false));
    record.frame.hasTimestamp = 0;
    return record;
}

std::vector<FrameCase> Cases()
{
    // The two-argument MakeFrame calls build extended frames. For 0x18EA1025 the PF byte is 0xEA
    // (234), below 240, so PS 0x10 is the destination and 0x25 the source; from PF 240 on, as 0xF0
    // and 0xFE show, the destination is "--". Standard frames show "--" for both, and every data
    // byte is followed by a space.
    return {
        {"a standard data frame as the first row", Received(MakeFrame(0x123, {1, 2, 3}, false), "EngineData"), 0,
         {"0", "接收", "12.3456", "EngineData", "00000123", "--", "--", "标准帧", "数据帧", "3", "01 02 03 "}},
        {"the same frame transmitted has no time", Transmitted(MakeFrame(0x123, {1, 2, 3}, false)), 7,
         {"7", "发送", "--", "--", "00000123", "--", "--", "标准帧", "数据帧", "3", "01 02 03 "}},
        {"PF 234 has a destination", Received(MakeFrame(0x18EA1025, {0xAB})), 4999,
         {"4999", "接收", "12.3456", "--", "18EA1025", "25", "10", "扩展帧", "数据帧", "1", "AB "}},
        {"PF 254 has none", Received(MakeFrame(0x18FEF100, {0xFF, 0x0A}), "发动机", 10), 1,
         {"1", "接收", "0.0010", "发动机", "18FEF100", "00", "--", "扩展帧", "数据帧", "2", "FF 0A "}},
        {"PF 240 is the first without one", Received(MakeFrame(0x0CF00400, {})), 2,
         {"2", "接收", "12.3456", "--", "0CF00400", "00", "--", "扩展帧", "数据帧", "0", ""}},
        {"a remote frame", Remote(0x7FF), 3, {"3", "接收", "12.3456", "--", "000007FF", "--", "--", "标准帧", "远程帧", "0", ""}},
        {"a length above 8 shows eight bytes", LongData(), 5,
         {"5", "接收", "12.3456", "--", "00000010", "--", "--", "标准帧", "数据帧", "15", "01 02 03 04 05 06 07 08 "}},
        {"a received frame without a time stamp", WithoutTimestamp(), 6,
         {"6", "接收", "--", "--", "00000010", "--", "--", "标准帧", "数据帧", "0", ""}},
        {"a name with a percent sign", Received(MakeFrame(0x1, {}, false), "Load 50%s %d"), 0,
         {"0", "接收", "12.3456", "Load 50%s %d", "00000001", "--", "--", "标准帧", "数据帧", "0", ""}},
        {"the largest time stamp", Received(MakeFrame(0x1, {}, false), "--", 0xFFFFFFFF), 0,
         {"0", "接收", "429496.7295", "--", "00000001", "--", "--", "标准帧", "数据帧", "0", ""}},
    };
}

std::string Cell(int column, bool j1939, const FrameCase& c)
{
    std::string text;
    AppendFrameField(text, FrameFieldOfColumn(column, j1939), c.row, c.record, kTexts);
    return text;
}

TEST(FrameListCells, J1939SetShowsEveryField)
{
    for (const FrameCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        for (int column = 0; column < kJ1939ColumnCount; ++column) EXPECT_EQ(Cell(column, true, c), c.j1939[column]) << column;
        EXPECT_EQ(Cell(kJ1939ColumnCount, true, c), "");
    }
}

TEST(FrameListCells, CanSetHasNoAddressColumns)
{
    for (const FrameCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected = c.j1939;
        // Source and destination are adjacent fields; erasing that range turns the eleven J1939
        // expectations into the nine CAN ones, which the size check confirms.
        expected.erase(expected.begin() + kFieldSource, expected.begin() + kFieldDestination + 1);
        ASSERT_EQ(static_cast<int>(expected.size()), kCanColumnCount);
        for (int column = 0; column < kCanColumnCount; ++column) EXPECT_EQ(Cell(column, false, c), expected[column]) << column;
        EXPECT_EQ(Cell(kCanColumnCount, false, c), "");
    }
}

TEST(FrameListCells, TheDataColumnIsTheLastOfEachSet)
{
    EXPECT_EQ(DataColumnOf(true), 10);
    EXPECT_EQ(DataColumnOf(false), 8);
    EXPECT_EQ(FrameFieldOfColumn(DataColumnOf(true), true), kFieldData);
    EXPECT_EQ(FrameFieldOfColumn(DataColumnOf(false), false), kFieldData);
    // A negative column maps to kFieldCount rather than to any real field.
    EXPECT_EQ(FrameFieldOfColumn(-1, true), kFieldCount);
}

struct SignalCase {
    const char* what;
    CSignalValue value;
    int row;
    std::vector<std::string> cells;
};

CSignalValue Signal(const char* name, const char* value, const char* description, uint32_t raw, int32_t startBit,
                    int32_t bitLength, double factor, double offset)
{
    CSignalValue signal;
    signal.Name = name;
    signal.ValueText = value;
    signal.Description = description;
    signal.Raw = raw;
    signal.StartBit = startBit;
    signal.BitLength = bitLength;
    signal.Factor = factor;
    signal.Offset = offset;
    return signal;
}

TEST(SignalListCells, ShowEveryColumnOfADecodedSignal)
{
    // Factor and offset print with six decimals, so 1e-7 shows as 0.000000 and 0.0000015 rounds to
    // 0.000002; the raw value prints unsigned, up to 4294967295.
    const SignalCase cases[] = {
        {"a scaled signal", Signal("EngineSpeed", "1500.00rpm", "--", 12000, 24, 16, 0.125, 0), 0,
         {"0", "EngineSpeed", "1500.00rpm", "--", "12000", "24", "16", "0.125000", "0.000000"}},
        {"a table entry", Signal("Gear", "1.00", "first gear", 1, 0, 4, 1, -40), 99,
         {"99", "Gear", "1.00", "first gear", "1", "0", "4", "1.000000", "-40.000000"}},
        {"the largest raw value", Signal("All", "4294967295.00", "--", 0xFFFFFFFF, 0, 32, 1e-7, 0.0000015), 3,
         {"3", "All", "4294967295.00", "--", "4294967295", "0", "32", "0.000000", "0.000002"}},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs one column past the last, where every signal must give an empty cell.
        for (int column = 0; column <= kSignalColumnCount; ++column) {
            std::string text;
            AppendSignalCell(text, c.row, column, c.value);
            EXPECT_EQ(text, column < kSignalColumnCount ? c.cells[column] : "") << column;
        }
    }
}

}  // namespace
