// The classified view's ring, with an index over its rows so that finding the row of a frame
// costs the same with 5000 kinds of frame as with 5. FindMatch gives the row that the scan of
// TFrameBuffer::FindMatch gives. Rows change only through Push, Update, Clear and SetSize here
// (the base class's, reached through a TFrameBuffer reference, would leave the index behind).
// Window's thread only, like every TFrameBuffer operation.
#pragma once

#include "FrameBuffer.h"

#include <cstdint>
#include <set>
#include <unordered_map>

class CClassifiedRing : public TFrameBuffer<CFrameData> {
public:
    using TFrameBuffer<CFrameData>::TFrameBuffer;

    uint32_t Push(const CFrameData& row);
    void Clear();
    void SetSize(uint32_t n);

    bool FindMatch(const CFrameData& frame, uint32_t& index, CFrameData*& entry);

    // The row at index takes record: its changed bytes are marked, then its frame and name
    // are record's; its other fields stay.
    void Update(uint32_t index, const CFrameData& record);

private:
    // Rows by their sequence number, which counts every push since the last Clear; the oldest
    // row of a key is the scan's first match.
    using Index = std::unordered_map<uint64_t, std::set<uint64_t>>;

    uint64_t SequenceOf(uint32_t index) const;
    void Add(const CFrameData& row, uint64_t sequence);
    void Remove(const CFrameData& row, uint64_t sequence);
    void Rebuild();

    Index m_byTransportKey;  // TP.CM and TP.DT rows, by what a transport frame is matched with
    Index m_byFrameKey;      // rows that are no TP.DT packet, by identifier and direction
    uint64_t m_pushed = 0;
};
