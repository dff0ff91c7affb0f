/*
 * Implements the ring's lookups: the scan that finds the classified row a frame updates, and J1939
 * transport reassembly. GetFrame hands a TP.DT row to AssembleTransport. AssembleTransport walks
 * back to the nearest TP.CM request to send for the size and announced identifier. It then walks
 * forward, gathering packets into one buffer that is kept by the first TP.DT row after that
 * request. StorePacket marks each packet handled and links it to that row, so ClearHandled can
 * reset both and force a fresh assembly. Only the CFrameData instantiation is built here.
 */
#include "FrameBuffer.h"

#include <vector>

// The stored TP.DT flag decides first; otherwise the remembered PGN, or one computed from the
// identifier when none is remembered, tells a TP.CM row from an ordinary one.
TransportKind TransportKindOf(const CFrameData& frame)
{
    if (frame.isTransportData) return TransportKind::Data;
    const int32_t pgn = frame.pgnValid ? frame.pgn : j1939::Pgn(frame.frame.id);
    return pgn == j1939::kPgnConnectionManagement ? TransportKind::Control : TransportKind::None;
}

namespace {

// A TP.DT packet numbered 16, 19 or 255 is no TP.CM row with that control byte, and an ordinary
// frame whose first byte is one is no transport row either.
bool Matches(const CFrameData& entry, const CFrameData& frame, TransportKind kind)
{
    if (kind != TransportKind::None)
        return TransportKindOf(entry) == kind && entry.firstByte == frame.firstByte &&
               entry.announcedId == frame.announcedId;
    return entry.isTransportData == frame.isTransportData && entry.frame.id == frame.frame.id &&
           entry.direction == frame.direction;
}

}  // namespace

template <class T>
bool TFrameBuffer<T>::FindMatch(const T& frame, uint32_t& index, T*& entry)
{
    const TransportKind kind = TransportKindOf(frame);
    const uint32_t count = this->count();
    // The scan runs oldest first, so with several matching rows the lowest logical index is the
    // one returned.
    for (uint32_t i = 0; i < count; ++i) {
        T& candidate = this->Slot(i);
        if (Matches(candidate, frame, kind)) {
            index = i;
            entry = &candidate;
            return true;
        }
    }
    index = UINT32_MAX;
    entry = nullptr;
    return false;
}

template <class T>
int TFrameBuffer<T>::GetFrame(uint32_t index, T& frame, uint32_t& id)
{
    if (index >= this->count()) return 0;
    // The copy made here stays in frame when no packet is found; AssembleTransport replaces it
    // once an assembly is made.
    if (this->Slot(index).isTransportData) {
        frame = this->Slot(index);
        return AssembleTransport(index, frame, id);
    }
    if (!this->GetAt(index, frame)) return 0;
    id = frame.frame.id;
    return 1;
}

template <class T>
void TFrameBuffer<T>::ClearHandled(uint32_t index)
{
    const uint32_t count = this->count();
    if (index >= count) return;
    T& entry = this->Slot(index);
    entry.handled = 0;
    // An unlinked packet has linkedIndex -1, which as uint32_t is past any count, so only the
    // packet itself is cleared.
    if (static_cast<uint32_t>(entry.linkedIndex) < count) this->Slot(entry.linkedIndex).handled = 0;
}

template <class T>
int TFrameBuffer<T>::FindRequestToSend(uint32_t index, uint32_t& totalSize, uint32_t& rtsIndex,
                                       uint32_t& announcedId)
{
    // "i-- > 0" counts down from index - 1 to 0 without unsigned wrap; an index past the ring
    // starts at the newest row.
    for (uint32_t i = std::min(index, this->count()); i-- > 0;) {
        T& entry = this->Slot(i);
        const uint8_t* data = entry.frame.data;
        if (entry.GetPgn() != j1939::kPgnConnectionManagement || data[0] != j1939::kRequestToSend) continue;
        rtsIndex = i;
        // The size is little-endian in bytes 1 and 2, for example 0x2C and 0x01 give 300. The PGN
        // bytes 5 to 7 are shifted left by 8, into the identifier form.
        totalSize = data[1] + 256u * data[2];
        announcedId = (uint32_t{data[5]} << 8) + (uint32_t{data[6]} << 16) + (uint32_t{data[7]} << 24);
        return 1;
    }
    return 0;
}

template <class T>
int TFrameBuffer<T>::AssembleTransport(uint32_t index, T& frame, uint32_t& id)
{
    uint32_t totalSize = 0;
    uint32_t rtsIndex = 0;
    uint32_t announcedId = 0;
    if (!FindRequestToSend(index, totalSize, rtsIndex, announcedId)) return 0;
    id = announcedId;

    const uint32_t count = this->count();
    // A handled packet means an earlier assembly may still stand in the first TP.DT row after the
    // request; while that row is handled, it is returned as it is.
    if (this->Slot(index).handled) {
        uint32_t first = rtsIndex + 1;
        while (first < count && this->Slot(first).GetPgn() != j1939::kPgnDataTransfer) ++first;
        if (first == count) return 0;
        if (this->Slot(first).handled) {
            frame = this->Slot(first);
            return 1;
        }
    }

    // For example, 300 bytes give 43 packets, so the buffer has 301 bytes and one flag per packet.
    const int32_t packets = PacketCount(static_cast<int32_t>(totalSize));
    std::vector<uint8_t> message(static_cast<size_t>(packets) * j1939::kPacketPayload);
    std::vector<uint8_t> flags(static_cast<size_t>(packets));
    int32_t firstIndex = -1;
    for (uint32_t i = rtsIndex + 1; i < count; ++i) {
        T& entry = this->Slot(i);
        const int32_t pgn = entry.GetPgn();
        if (pgn == j1939::kPgnConnectionManagement) {
            const uint8_t control = entry.frame.data[0];
            // Only an end-of-message ack or an abort ends the walk; other TP.CM rows are passed
            // over.
            if (control == j1939::kEndOfMessageAck || control == j1939::kAbort) break;
        } else if (pgn == j1939::kPgnDataTransfer) {
            if (firstIndex == -1) firstIndex = static_cast<int32_t>(i);
            if (!entry.StorePacket(message.data(), flags.data(), packets, firstIndex)) break;
        }
    }
    // With no packet found, frame keeps the copied TP.DT row and 1 is still returned.
    if (firstIndex != -1) {
        T& first = this->Slot(static_cast<uint32_t>(firstIndex));
        first.SetAssembledData(message.data(), flags.data(), static_cast<int32_t>(totalSize));
        frame = first;
    }
    return 1;
}

template class TFrameBuffer<CFrameData>;
