/*
 * Checks two helpers used to mark and order a message's signals. SignalCoversChangedByte takes a
 * signal's start bit, bit length and byte order and tells whether any data byte the signal spans
 * is flagged in a row's changed-byte mask. That includes a message reassembled from several
 * packets, whose flags come per packet. CompareStartBit orders signals by start bit. The small
 * builders below make signals and rows that always hold eight data bytes, so only the mask differs
 * from case to case.
 */
#include "SignalMarks.h"

#include "FrameHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

CSignalValue Signal(int32_t startBit, int32_t bitLength, bool motorola)
{
    CSignalValue signal;
    signal.StartBit = startBit;
    signal.BitLength = bitLength;
    // ByteOrder 1 stands for Motorola and 0 for Intel.
    signal.ByteOrder = motorola ? 1 : 0;
    return signal;
}

// A classified row whose last update changed the bytes of mask (bit 7 byte 0).
CFrameData Changed(uint8_t mask)
{
    CFrameData row(MakeFrame(0x123, {1, 2, 3, 4, 5, 6, 7, 8}, false));
    row.changedBytes = mask;
    return row;
}

struct MarkCase {
    const char* what;
    CSignalValue signal;
    uint8_t changed;
    bool marked;
};

TEST(SignalMarks, ASignalIsMarkedWhenAByteItCoversChanged)
{
    // Intel cases span bits start through start + length - 1; from bit 20 over 12 bits that is
    // bits 20 to 31, which are bytes 2 and 3, so byte 3 (0x10) is marked and bytes 1 (0x40) and 4
    // (0x08) are not. Motorola cases from bit 24, in byte 3, over 12 bits expect bytes 3 and 2 but
    // not 4. An INT_MAX length must not overflow: Intel reaches byte 7 (0x01), while Motorola from
    // bit 63 is unmarked even with a zero mask.
    const MarkCase cases[] = {
        {"Motorola from byte 3 over 12 bits checks byte 2", Signal(24, 12, true), 0x20, true},
        {"... and byte 3", Signal(24, 12, true), 0x10, true},
        {"... but not byte 4", Signal(24, 12, true), 0x08, false},
        {"Intel from bit 20 over 12 bits checks byte 3", Signal(20, 12, false), 0x10, true},
        {"... but not byte 1", Signal(20, 12, false), 0x40, false},
        {"... nor byte 4", Signal(20, 12, false), 0x08, false},
        {"eight bits cover one byte", Signal(8, 8, false), 0x20, false},
        {"Intel from bit 4 over 8 bits reaches into byte 1", Signal(4, 8, false), 0x40, true},
        {"... and not into byte 2", Signal(4, 8, false), 0x20, false},
        {"Motorola from bit 28 over 8 bits reaches into byte 2", Signal(28, 8, true), 0x20, true},
        {"... and not into byte 1", Signal(28, 8, true), 0x40, false},
        {"Intel from bit 7 over 2 bits covers bytes 0 and 1", Signal(7, 2, false), 0x40, true},
        {"Motorola within its byte covers that byte only", Signal(26, 4, true), 0x20, false},
        {"no bits cover no byte", Signal(0, 0, false), 0xFF, false},
        {"a start before the data", Signal(-8, 8, false), 0xFF, false},
        {"bytes past the eighth are never changed", Signal(64, 8, false), 0xFF, false},
        {"a huge length reaches the last byte", Signal(0, INT_MAX, false), 0x01, true},
        {"a huge Motorola length stops at byte 0", Signal(63, INT_MAX, true), 0x00, false},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SignalCoversChangedByte(c.signal, Changed(c.changed)), c.marked);
    }
}

TEST(SignalMarks, AReassembledTransferIsMarkedByItsPacketsFlags)
{
    CFrameData message(DataPacket(1, 0));
    // Twenty zero bytes, so only the flags decide the marks.
    const uint8_t bytes[20] = {};
    // Packet 2 changed its payload byte 3: message byte 9.
    const uint8_t flags[3] = {0, 0x10, 0};
    message.SetAssembledData(bytes, flags, 20);
    EXPECT_TRUE(SignalCoversChangedByte(Signal(72, 8, false), message));
    EXPECT_TRUE(SignalCoversChangedByte(Signal(64, 16, false), message));
    EXPECT_FALSE(SignalCoversChangedByte(Signal(80, 8, false), message));
    // Bits 152 to 183 start at byte 19, the last of the 20 bytes, whose flag is clear.
    EXPECT_FALSE(SignalCoversChangedByte(Signal(152, 32, false), message));
}

TEST(SignalMarks, TheListOrderIsStartBitAscending)
{
    // The comparison is strictly less-than on the start bit, so equal start bits compare false
    // whatever the byte order, as a sort comparator needs.
    EXPECT_TRUE(CompareStartBit(Signal(3, 1, false), Signal(8, 1, false)));
    EXPECT_FALSE(CompareStartBit(Signal(8, 1, false), Signal(8, 1, true)));
}

}  // namespace
