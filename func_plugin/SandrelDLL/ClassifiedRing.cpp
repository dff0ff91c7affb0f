/*
 * Keeps a ring of frame rows together with two lookup indexes. One index is keyed by transport
 * fields, the other by frame id and direction. Each maps a key to the sequence numbers of the rows
 * that hold it. Sequence numbers grow with every push; a row's ring position is its sequence minus
 * SequenceOf(0). Push, Update, Clear and SetSize keep both indexes in step with the rows.
 */
#include "ClassifiedRing.h"

#include <cstring>

namespace {

uint64_t TransportKey(const CFrameData& row, TransportKind kind)
{
    const auto firstByte = static_cast<uint8_t>(row.firstByte);
    // The identifier sits from bit 10 up, the kind from bit 8 and the first byte in bits 0 to 7.
    // Announced id 0x18 with kind 1 and first byte 0x10 gives 0x6000 | 0x100 | 0x10 = 0x6110.
    return (uint64_t{static_cast<uint32_t>(row.announcedId)} << 10) | (uint64_t(kind) << 8) | firstByte;
}

// Id 0x123 with direction 1 gives 0x12301.
uint64_t FrameKey(const CFrameData& row) { return (uint64_t{row.frame.id} << 8) | row.direction; }

void Insert(std::unordered_map<uint64_t, std::set<uint64_t>>& index, uint64_t key, uint64_t sequence)
{
    index[key].insert(sequence);
}

void Erase(std::unordered_map<uint64_t, std::set<uint64_t>>& index, uint64_t key, uint64_t sequence)
{
    const auto it = index.find(key);
    if (it == index.end()) return;
    it->second.erase(sequence);
    // Emptied sets are removed, so a lookup finds only keys that are still held.
    if (it->second.empty()) index.erase(it);
}

}  // namespace

uint32_t CClassifiedRing::Push(const CFrameData& row)
{
    if (capacity() == 0) return 0;
    // When the ring is full, the oldest row's keys are dropped before the new row is pushed.
    if (count() == capacity()) Remove(Slot(0), SequenceOf(0));
    TFrameBuffer<CFrameData>::Push(row);
    Add(row, m_pushed++);
    return 1;
}

void CClassifiedRing::Clear()
{
    TFrameBuffer<CFrameData>::Clear();
    m_byTransportKey.clear();
    m_byFrameKey.clear();
    m_pushed = 0;
}

void CClassifiedRing::SetSize(uint32_t n)
{
    TFrameBuffer<CFrameData>::SetSize(n);
    Rebuild();
}

bool CClassifiedRing::FindMatch(const CFrameData& frame, uint32_t& index, CFrameData*& entry)
{
    index = UINT32_MAX;
    entry = nullptr;
    const TransportKind kind = TransportKindOf(frame);
    const bool transport = kind != TransportKind::None;
    const Index& rows = transport ? m_byTransportKey : m_byFrameKey;
    const auto it = rows.find(transport ? TransportKey(frame, kind) : FrameKey(frame));
    if (it == rows.end()) return false;
    // The set is ordered, so the oldest matching row is chosen.
    index = static_cast<uint32_t>(*it->second.begin() - SequenceOf(0));
    entry = &Slot(index);
    return true;
}

void CClassifiedRing::Update(uint32_t index, const CFrameData& record)
{
    CFrameData& row = Slot(index);
    const uint64_t sequence = SequenceOf(index);
    // A transport frame may bring another identifier into the row.
    if (!row.isTransportData) Erase(m_byFrameKey, FrameKey(row), sequence);
    row.MarkChangedBytes(record.frame);
    row.frame = record.frame;
    std::memcpy(row.name, record.name, sizeof row.name);
    if (!row.isTransportData) Insert(m_byFrameKey, FrameKey(row), sequence);
}

// With 10 pushes and 4 rows held, slot 0 has sequence 6 and slot 3 has sequence 9.
uint64_t CClassifiedRing::SequenceOf(uint32_t index) const { return m_pushed - count() + index; }

void CClassifiedRing::Add(const CFrameData& row, uint64_t sequence)
{
    const TransportKind kind = TransportKindOf(row);
    if (kind != TransportKind::None) Insert(m_byTransportKey, TransportKey(row, kind), sequence);
    if (!row.isTransportData) Insert(m_byFrameKey, FrameKey(row), sequence);
}

void CClassifiedRing::Remove(const CFrameData& row, uint64_t sequence)
{
    const TransportKind kind = TransportKindOf(row);
    if (kind != TransportKind::None) Erase(m_byTransportKey, TransportKey(row, kind), sequence);
    if (!row.isTransportData) Erase(m_byFrameKey, FrameKey(row), sequence);
}

void CClassifiedRing::Rebuild()
{
    m_byTransportKey.clear();
    m_byFrameKey.clear();
    // Sequences restart so that slot i has sequence i.
    m_pushed = count();
    for (uint32_t i = 0; i < count(); ++i) Add(Slot(i), i);
}
