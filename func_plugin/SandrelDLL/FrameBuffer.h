// The analyser's rings of frame records: the classified view's matching rule and the
// on-demand reassembly of J1939 transport transfers. Indices are logical (0 is the oldest).
// No operation here takes the ring's lock: all of them run on the analyser window's thread.
#pragma once

#include "CycleBuffer.h"
#include "FrameData.h"

#include <cstdint>

// What a frame is to the classified ring: an ordinary frame, matched by identifier and
// direction, or a TP.CM or TP.DT frame, matched by first byte and announced identifier among the
// rows of its own kind only, so that neither takes over the other's rows.
enum class TransportKind { None, Control, Data };
TransportKind TransportKindOf(const CFrameData& frame);

template <class T>
class TFrameBuffer : public TCycleBuffer<T> {
public:
    using TCycleBuffer<T>::TCycleBuffer;

    // The classified row that frame updates; false (index all bits set) when there is none.
    bool FindMatch(const T& frame, uint32_t& index, T*& entry);

    // A copy of the entry for decoding with the identifier to decode it by; a TP.DT packet
    // yields its reassembled transfer. 1 done, 0 failed.
    int GetFrame(uint32_t index, T& frame, uint32_t& id);

    // Asks for a fresh reassembly of the transfer the packet at index belongs to.
    void ClearHandled(uint32_t index);

    int AssembleTransport(uint32_t index, T& frame, uint32_t& id);

    // The nearest request to send before index. 1 found, 0 none.
    int FindRequestToSend(uint32_t index, uint32_t& totalSize, uint32_t& rtsIndex, uint32_t& announcedId);
};

extern template class TFrameBuffer<CFrameData>;
