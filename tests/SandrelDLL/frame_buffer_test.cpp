/*
 * Checks the frame records and rings behind the traffic window. CFrameData is built from a
 * CanFrame and derives the J1939 PGN, transport kind and first byte. Copying must duplicate its
 * reassembly buffers, and MarkChangedBytes records which bytes an update altered. The same match
 * cases run on TFrameBuffer and CClassifiedRing, so the classified ring's index answers as the
 * base scan does. GetFrame reassembles a transport transfer from the nearest earlier request to
 * send, stores the message on the first packet and links the other packets to it.
 */
#include "ClassifiedRing.h"
#include "FrameBuffer.h"
#include "FrameHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// An identifier with its expected PGN and whether it is a TP.DT data packet.
struct PgnCase {
    const char* name;
    uint32_t id;
    int32_t pgn;
    bool transportData;
};

void PrintTo(const PgnCase& c, std::ostream* os) { *os << c.name; }

class J1939Pgn : public testing::TestWithParam<PgnCase> {};

TEST_P(J1939Pgn, ReadsTheIdentifier)
{
    const auto& c = GetParam();
    EXPECT_EQ(j1939::Pgn(c.id), c.pgn);
    // One data byte, 0x42, lets the test check firstByte; a fresh record is linked to no row, -1.
    const CFrameData record(MakeFrame(c.id, {0x42}));
    EXPECT_EQ(record.pgn, c.pgn);
    EXPECT_TRUE(record.pgnValid);
    EXPECT_EQ(record.isTransportData, c.transportData);
    EXPECT_EQ(record.firstByte, 0x42);
    EXPECT_EQ(record.linkedIndex, -1);
}

// PDU1 identifiers (PF below 0xF0) drop the destination byte: 0x18EA1234 has PF 0xEA, giving
// 0xEA00, while PDU2 0x18FEF117 keeps it, giving 0xFEF1. The data page bit of 0x1DEC0000 adds
// 0x10000, so 0x1EC00 is not TP.CM; 0x7FF has PF 0 and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, J1939Pgn,
    testing::Values(PgnCase{"pdu2_keeps_ps", 0x18FEF117, 0xFEF1, false},
                    PgnCase{"pdu1_clears_destination", 0x18EA1234, 0xEA00, false},
                    PgnCase{"tp_cm_any_address", 0x1CEC3412, 0xEC00, false},
                    PgnCase{"tp_dt_any_address", 0x00EB7856, 0xEB00, true},
                    PgnCase{"data_page_is_not_tp_cm", 0x1DEC0000, 0x1EC00, false},
                    PgnCase{"standard_is_pgn_0", 0x7FF, 0, false}),
    [](const auto& info) { return info.param.name; });

TEST(FrameData, CopyDuplicatesTheReassemblyBuffers)
{
    CFrameData source(MakeFrame(0x123, {1, 2, 3}));
    std::strcpy(source.name, "Engine");
    const uint8_t message[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t flags[2] = {0xFF, 0x80};
    // Ten assembled bytes and two flag bytes; freeing the source afterwards checks that the copy
    // keeps its own buffers and name.
    source.SetAssembledData(message, flags, 10);

    CFrameData copy;
    copy = source;
    source.FreeBuffers();
    ASSERT_TRUE(copy.assembledData && copy.packetFlags);
    EXPECT_EQ(copy.assembledLen, 10);
    EXPECT_EQ(std::vector<uint8_t>(copy.assembledData.get(), copy.assembledData.get() + 10),
              std::vector<uint8_t>(message, message + 10));
    EXPECT_EQ(copy.packetFlags[1], 0x80);
    EXPECT_STREQ(copy.name, "Engine");

    // Copying a record onto itself must keep its buffers.
    copy.CopyTo(copy);
    EXPECT_TRUE(copy.assembledData);
}

TEST(FrameData, CopyOfARecordWithoutBuffersReleasesTheTargets)
{
    CFrameData target(MakeFrame(0x1, {}));
    const uint8_t message[7] = {};
    const uint8_t flags[1] = {};
    target.SetAssembledData(message, flags, 7);
    // Assigning a record without buffers must release the target's, not leave them beside the new
    // frame.
    target = CFrameData(MakeFrame(0x2, {}));
    EXPECT_FALSE(target.assembledData);
    EXPECT_FALSE(target.packetFlags);
    EXPECT_EQ(target.frame.id, 0x2u);
}

// A row, the frame that updates it, and the expected mask: 0x80 stands for byte 0 down to 0x01 for
// byte 7.
struct ChangeCase {
    const char* name;
    CanFrame row;
    CanFrame update;
    uint8_t changed;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedBytes : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedBytes, MarksBytesThatDifferOrAreNew)
{
    const auto& c = GetParam();
    CFrameData row(c.row);
    // handled is set first to check that an update clears it.
    row.handled = 1;
    row.MarkChangedBytes(c.update);
    EXPECT_EQ(row.changedBytes, c.changed);
    EXPECT_EQ(row.handled, 0);
}

// grows_2_to_4: byte 1 changed (0x40) and bytes 2 and 3 are new (0x20, 0x10), giving 0x70. When
// the frame shrinks only byte 0 changed, so bytes no longer present are not marked.
INSTANTIATE_TEST_SUITE_P(
    Updates, ChangedBytes,
    testing::Values(ChangeCase{"same", MakeFrame(1, {1, 2}), MakeFrame(1, {1, 2}), 0x00},
                    ChangeCase{"grows_2_to_4", MakeFrame(1, {1, 2}), MakeFrame(1, {1, 3, 0, 0}), 0x70},
                    ChangeCase{"first_and_last", MakeFrame(1, {1, 2, 3, 4, 5, 6, 7, 8}),
                               MakeFrame(1, {0, 2, 3, 4, 5, 6, 7, 0}), 0x81},
                    ChangeCase{"shrinks", MakeFrame(1, {1, 2, 3}), MakeFrame(1, {9}), 0x80}),
    [](const auto& info) { return info.param.name; });

// The classified view: which row an incoming frame updates.
struct MatchCase {
    const char* name;
    std::vector<CFrameData> rows;
    CFrameData frame;
    uint32_t index;  // UINT32_MAX: no match
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

// Builds a row with the direction and the announced identifier that matching compares; both
// default to 0.
CFrameData Record(const CanFrame& frame, uint8_t direction = 0, int32_t announcedId = 0)
{
    CFrameData record(frame);
    record.direction = direction;
    record.announcedId = announcedId;
    return record;
}

class FindMatch : public testing::TestWithParam<MatchCase> {};

// Pushes the rows into a ring of 16, then checks the match flag and the index (UINT32_MAX on a
// miss). On a miss the entry must be null; otherwise it must be the row GetAt reads at that index.
template <class Ring>
void ExpectMatch(const MatchCase& c)
{
    Ring ring(16);
    for (const auto& row : c.rows) ring.Push(row);
    uint32_t index = 0;
    CFrameData* entry = nullptr;
    EXPECT_EQ(ring.FindMatch(c.frame, index, entry), c.index != UINT32_MAX);
    EXPECT_EQ(index, c.index);
    if (c.index == UINT32_MAX) {
        EXPECT_EQ(entry, nullptr);
    } else {
        ASSERT_NE(entry, nullptr);
        CFrameData row;
        // GetAt copies the row out, so identifiers are compared rather than addresses.
        ring.GetAt(index, row);
        EXPECT_EQ(entry->frame.id, row.frame.id);
    }
}

TEST_P(FindMatch, FindsTheFirstMatchingRow)
{
    ExpectMatch<TFrameBuffer<CFrameData>>(GetParam());
}

TEST_P(FindMatch, TheIndexFindsTheSameRow)
{
    ExpectMatch<CClassifiedRing>(GetParam());
}

// Ordinary rows match on identifier and direction, standard and extended alike. Packets match by
// sequence number and announced identifier, and a shared first byte never makes a packet equal to
// a control frame: packet 16 is not a request to send. In abort_is_not_packet_255 the abort skips
// packet row 0 and updates control row 1 despite that row's other direction.
INSTANTIATE_TEST_SUITE_P(Rows, FindMatch,
                         testing::Values(MatchCase{"same_id_and_direction",
                                                   {Record(MakeFrame(0x100, {})), Record(MakeFrame(0x123, {}))},
                                                   Record(MakeFrame(0x123, {1})),
                                                   1},
                                         MatchCase{"other_direction_is_another_row",
                                                   {Record(MakeFrame(0x123, {}), 0)},
                                                   Record(MakeFrame(0x123, {}), 1),
                                                   UINT32_MAX},
                                         MatchCase{"standard_and_extended_share_a_row",
                                                   {Record(MakeFrame(0x123, {}, false))},
                                                   Record(MakeFrame(0x123, {}, true)),
                                                   0},
                                         MatchCase{"packet_by_sequence_and_announced_id",
                                                   {Record(DataPacket(1, 0), 0, 0xFEE300),
                                                    Record(DataPacket(2, 0), 0, 0xFEE300)},
                                                   Record(DataPacket(2, 9), 0, 0xFEE300),
                                                   1},
                                         MatchCase{"packet_of_another_transfer",
                                                   {Record(DataPacket(1, 0), 0, 0xFEE300)},
                                                   Record(DataPacket(1, 0), 0, 0xFEE400),
                                                   UINT32_MAX},
                                         MatchCase{"packet_16_is_not_the_request_to_send",
                                                   {Record(RequestToSend(20), 0, 0xFEE300)},
                                                   Record(DataPacket(16, 0), 0, 0xFEE300),
                                                   UINT32_MAX},
                                         MatchCase{"end_of_message_is_not_packet_19",
                                                   {Record(DataPacket(19, 0), 0, 0xFEE300)},
                                                   Record(ControlFrame(19), 0, 0xFEE300),
                                                   UINT32_MAX},
                                         MatchCase{"abort_is_not_packet_255",
                                                   {Record(DataPacket(255, 0), 0, 0), Record(ControlFrame(255), 1, 0)},
                                                   Record(ControlFrame(255), 0, 0),
                                                   1},
                                         MatchCase{"empty_ring", {}, Record(MakeFrame(0x1, {})), UINT32_MAX}),
                         [](const auto& info) { return info.param.name; });

// A transport frame updates only a row of its own kind: control frames update TP.CM rows, data
// packets TP.DT rows, whatever their address and direction; ordinary rows are never theirs.
INSTANTIATE_TEST_SUITE_P(TransportKinds, FindMatch,
                         testing::Values(MatchCase{"control_frame_from_another_address_and_direction",
                                                   {Record(MakeFrame(kTransportCmId | 0x7, {16}), 1, 0xFEE300)},
                                                   Record(RequestToSend(20), 0, 0xFEE300),
                                                   0},
                                         MatchCase{"request_to_send_is_no_ordinary_frame_starting_with_16",
                                                   {Record(MakeFrame(0x18FEF100, {0x10}), 0, 0xFEE300),
                                                    Record(MakeFrame(0x123, {0x10}, false), 0, 0xFEE300)},
                                                   Record(RequestToSend(20), 0, 0xFEE300),
                                                   UINT32_MAX},
                                         MatchCase{"end_of_message_is_no_ordinary_frame_starting_with_19",
                                                   {Record(MakeFrame(0x0CF00400, {0x13}), 0, 0xFEE300)},
                                                   Record(ControlFrame(19), 0, 0xFEE300),
                                                   UINT32_MAX},
                                         MatchCase{"abort_is_no_ordinary_frame_starting_with_255",
                                                   {Record(MakeFrame(0x7FF, {0xFF}, false), 0, 0)},
                                                   Record(ControlFrame(255), 0, 0),
                                                   UINT32_MAX},
                                         MatchCase{"packet_is_no_ordinary_frame_starting_with_its_number",
                                                   {Record(MakeFrame(0x18FEF100, {0x01}), 0, 0xFEE300)},
                                                   Record(DataPacket(1, 0), 0, 0xFEE300),
                                                   UINT32_MAX}),
                         [](const auto& info) { return info.param.name; });

// Transfers in the all-frames ring, decoded through GetFrame.
struct Transfer {
    const char* name;
    std::vector<CanFrame> frames;
    uint32_t decoded;                // index of the packet decoded
    // GetFrame's return: 1 when it produced a record, 0 when it did not.
    int result;
    std::vector<uint8_t> message;    // expected assembled message
};

void PrintTo(const Transfer& c, std::ostream* os) { *os << c.name; }

// Expands (value, count) runs: {{0xA1, 7}, {0xA2, 7}} gives seven 0xA1 then seven 0xA2.
std::vector<uint8_t> Bytes(std::initializer_list<std::pair<uint8_t, int>> runs)
{
    std::vector<uint8_t> bytes;
    for (const auto& [value, count] : runs) bytes.insert(bytes.end(), count, value);
    return bytes;
}

class Reassembly : public testing::TestWithParam<Transfer> {};

TEST_P(Reassembly, AssemblesThePacketsAfterTheRequest)
{
    const auto& c = GetParam();
    // 64 rows hold every transfer here, so no row is overwritten.
    TFrameBuffer<CFrameData> ring(64);
    for (const auto& frame : c.frames) ring.Push(CFrameData(frame));
    CFrameData out;
    uint32_t id = 0;
    ASSERT_EQ(ring.GetFrame(c.decoded, out, id), c.result);
    if (!c.result) return;
    // The reported identifier is the announced PGN shifted up a byte, not the packet's own TP.DT
    // identifier.
    EXPECT_EQ(id, kAnnouncedPgn << 8);
    EXPECT_EQ(out.assembledLen, static_cast<int32_t>(c.message.size()));
    ASSERT_TRUE(out.assembledData);
    EXPECT_EQ(std::vector<uint8_t>(out.assembledData.get(), out.assembledData.get() + out.assembledLen), c.message);
}

// Packets carry 7 bytes, so 20 announced bytes are 7 + 7 + 6 from packets 1 to 3. The message is
// collected forward from the nearest request to send before the decoded packet, wherever that
// packet sits in the transfer. Repeats overwrite; clear-to-send and unrelated frames are passed
// over. Sequence 0, a sequence past the announced count (4 for 20 bytes) or an abort stops
// collection and leaves the rest zero; with no earlier request GetFrame returns 0.
INSTANTIATE_TEST_SUITE_P(
    Transfers, Reassembly,
    testing::Values(
        Transfer{"three_packets_then_ack",
                 {RequestToSend(20), DataPacket(1, 0xA1), DataPacket(2, 0xA2), DataPacket(3, 0xA3), ControlFrame(19)},
                 3, 1, Bytes({{0xA1, 7}, {0xA2, 7}, {0xA3, 6}})},
        Transfer{"out_of_order", {RequestToSend(20), DataPacket(3, 0xA3), DataPacket(1, 0xA1), DataPacket(2, 0xA2)},
                 1, 1, Bytes({{0xA1, 7}, {0xA2, 7}, {0xA3, 6}})},
        Transfer{"repeat_overwrites",
                 {RequestToSend(14), DataPacket(1, 0xA1), DataPacket(2, 0xA2), DataPacket(2, 0xB2)}, 2, 1,
                 Bytes({{0xA1, 7}, {0xB2, 7}})},
        Transfer{"sequence_0_ends_collection",
                 {RequestToSend(20), DataPacket(1, 0xA1), DataPacket(0, 0xEE), DataPacket(2, 0xA2)}, 1, 1,
                 Bytes({{0xA1, 7}, {0, 13}})},
        Transfer{"sequence_beyond_announced_ends_collection",
                 {RequestToSend(20), DataPacket(1, 0xA1), DataPacket(4, 0xEE), DataPacket(2, 0xA2)}, 1, 1,
                 Bytes({{0xA1, 7}, {0, 13}})},
        Transfer{"clear_to_send_passed_over",
                 {RequestToSend(14), DataPacket(1, 0xA1), ControlFrame(17), DataPacket(2, 0xA2)}, 3, 1,
                 Bytes({{0xA1, 7}, {0xA2, 7}})},
        Transfer{"abort_ends_collection",
                 {RequestToSend(14), DataPacket(1, 0xA1), ControlFrame(255), DataPacket(2, 0xA2)}, 1, 1,
                 Bytes({{0xA1, 7}, {0, 7}})},
        Transfer{"other_frames_passed_over",
                 {RequestToSend(14), DataPacket(1, 0xA1), MakeFrame(0x18FEF100, {2}), DataPacket(2, 0xA2)}, 3, 1,
                 Bytes({{0xA1, 7}, {0xA2, 7}})},
        Transfer{"nearest_request_wins",
                 {RequestToSend(7, 0x1234), DataPacket(1, 0x11), RequestToSend(7), DataPacket(1, 0xA1)}, 3, 1,
                 Bytes({{0xA1, 7}})},
        Transfer{"announced_zero_bytes", {RequestToSend(0), DataPacket(1, 0xA1)}, 1, 1, {}},
        Transfer{"no_request_before_the_packet", {DataPacket(1, 0xA1), RequestToSend(7)}, 0, 0, {}}),
    [](const auto& info) { return info.param.name; });

class TransferInRing : public testing::Test {
protected:
    // Row 0 holds the request to send for 20 bytes, rows 1 to 3 the packets, row 4 the end of
    // message.
    TransferInRing()
    {
        for (const auto& frame : {RequestToSend(20), DataPacket(1, 0xA1), DataPacket(2, 0xA2), DataPacket(3, 0xA3),
                                  ControlFrame(19)}) {
            ring.Push(CFrameData(frame));
        }
    }
    CFrameData Entry(uint32_t index)
    {
        // Reads a row by value, failing the test if the index is out of range.
        CFrameData entry;
        EXPECT_TRUE(ring.GetAt(index, entry));
        return entry;
    }
    TFrameBuffer<CFrameData> ring{64};
};

TEST_F(TransferInRing, FirstPacketHoldsTheMessageAndPacketsLinkToIt)
{
    CFrameData out;
    uint32_t id = 0;
    // Decoding the middle packet yields the first packet's frame. Every packet is marked handled
    // and linked to row 1, and only row 1 stores the 20 assembled bytes.
    ASSERT_EQ(ring.GetFrame(2, out, id), 1);
    EXPECT_EQ(out.frame.data[0], 1);  // the first packet's frame
    for (uint32_t i = 1; i <= 3; ++i) {
        EXPECT_TRUE(Entry(i).handled);
        EXPECT_EQ(Entry(i).linkedIndex, 1);
    }
    ASSERT_TRUE(Entry(1).assembledData);
    EXPECT_EQ(Entry(1).assembledLen, 20);
    EXPECT_FALSE(Entry(2).assembledData);
}

TEST_F(TransferInRing, DecodingAgainGivesTheStoredMessage)
{
    CFrameData first;
    CFrameData again;
    uint32_t id = 0;
    ASSERT_EQ(ring.GetFrame(3, first, id), 1);
    // The second decode starts from another packet of the same transfer and must return the bytes
    // the first decode stored.
    ASSERT_EQ(ring.GetFrame(2, again, id), 1);
    EXPECT_EQ(id, kAnnouncedPgn << 8);
    EXPECT_EQ(again.assembledLen, 20);
    EXPECT_EQ(std::memcmp(again.assembledData.get(), first.assembledData.get(), 20), 0);
}

TEST_F(TransferInRing, ClearHandledAlsoClearsTheLinkedFirstPacket)
{
    CFrameData out;
    uint32_t id = 0;
    ring.GetFrame(3, out, id);
    // Clearing a packet also clears the first packet it links to but not row 2; decoding again
    // marks row 1 handled.
    ring.ClearHandled(3);
    EXPECT_FALSE(Entry(3).handled);
    EXPECT_FALSE(Entry(1).handled);
    EXPECT_TRUE(Entry(2).handled);
    ring.ClearHandled(99);  // beyond count: nothing
    ASSERT_EQ(ring.GetFrame(3, out, id), 1);
    EXPECT_TRUE(Entry(1).handled);
}

TEST_F(TransferInRing, OtherFramesAreCopiedWithTheirOwnIdentifier)
{
    CFrameData out;
    uint32_t id = 0;
    // Row 0 is the request to send itself, copied with its own identifier and no assembled data;
    // row 5 is past the five rows pushed, so GetFrame returns 0.
    ASSERT_EQ(ring.GetFrame(0, out, id), 1);
    EXPECT_EQ(id, kTransportCmId);
    EXPECT_FALSE(out.assembledData);
    EXPECT_EQ(ring.GetFrame(5, out, id), 0);
}

TEST(TransferSizes, LargestAnnouncedSizeKeepsPacketsInPlace)
{
    // 300 rows hold the request and all 255 packets, and packet n fills bytes (n-1)*7 to
    // (n-1)*7+6. Packet 255 ends at 254 * 7 + 6 = 1784 with value 255; bytes 1785 to 65534 come
    // from no packet and stay 0.
    TFrameBuffer<CFrameData> ring(300);
    ring.Push(CFrameData(RequestToSend(65535)));
    for (int sequence = 1; sequence <= 255; ++sequence) {
        ring.Push(CFrameData(DataPacket(static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence))));
    }
    CFrameData out;
    uint32_t id = 0;
    ASSERT_EQ(ring.GetFrame(255, out, id), 1);
    ASSERT_EQ(out.assembledLen, 65535);
    EXPECT_EQ(out.assembledData[254 * 7 + 6], 255);
    EXPECT_EQ(out.assembledData[255 * 7], 0);
    EXPECT_EQ(out.assembledData[65534], 0);
}

// Random traffic into a small ring, fed as the window feeds its classified view: the index
// finds the row the scan finds, also after rows were overwritten and updated.
TEST(ClassifiedRing, FindsWhatTheScanFindsOnRandomTraffic)
{
    std::mt19937 random(1939);
    // Draws an int in [0, n) from the generator.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const uint8_t controls[] = {16, 17, 19, 255};
    // 24 rows over 20000 steps means most pushes overwrite older rows.
    CClassifiedRing ring(24);
    int32_t announced = 0;
    for (int step = 0; step < 20000; ++step) {
        CanFrame frame;
        // Each step draws an ordinary frame with identifier 0 to 39, a request to send for one of
        // three announced PGNs, or a control frame or a data packet with sequence 0 to 19.
        switch (pick(3)) {
        case 0: frame = MakeFrame(static_cast<uint32_t>(pick(40)), {static_cast<uint8_t>(pick(20))}); break;
        case 1: frame = RequestToSend(20, static_cast<uint32_t>(0xFEE0 + pick(3))); break;
        default: frame = pick(2) ? ControlFrame(controls[pick(4)]) : DataPacket(static_cast<uint8_t>(pick(20)), 1);
        }
        frame.id |= static_cast<uint32_t>(pick(2));  // two source addresses
        CFrameData record(frame);
        record.direction = static_cast<uint8_t>(pick(2));
        // After a request to send, later records carry its PGN from bytes 5 to 7, shifted up a
        // byte, as the announced identifier packets are matched by.
        if (record.pgn == j1939::kPgnConnectionManagement && record.firstByte == j1939::kRequestToSend)
            announced = static_cast<int32_t>(frame.data[5] | frame.data[6] << 8 | frame.data[7] << 16) << 8;
        record.announcedId = announced;
        uint32_t scanIndex = 0;
        uint32_t index = 0;
        CFrameData* scanEntry = nullptr;
        CFrameData* entry = nullptr;
        // The qualified call runs the base class's scan over the same rows, giving the reference
        // answer for the index.
        const bool scanned = ring.TFrameBuffer<CFrameData>::FindMatch(record, scanIndex, scanEntry);
        ASSERT_EQ(ring.FindMatch(record, index, entry), scanned) << step;
        ASSERT_EQ(index, scanIndex) << step;
        ASSERT_EQ(entry, scanEntry) << step;
        // As in the window feed, a match updates its row and a miss pushes a new one, so both
        // paths must keep the index in step.
        if (scanned)
            ring.Update(index, record);
        else
            ring.Push(record);
        // Clearing after steps 4999, 9999, 14999 and 19999 checks the index empties along with the
        // rows.
        if (step % 5000 == 4999) ring.Clear();
    }
}

}  // namespace
