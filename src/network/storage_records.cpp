/*
 * Turns storage and terminal records into message bodies and back. Write and Read of a record must
 * name the same fields in the same order, since nothing in the body marks them. Read fills the
 * fields before it answers, so after false their contents must not be used.
 */
#include "network/storage_records.h"

#include "network/player_records.h"
#include "network/wire_bytes.h"

using Network::CWireReader;
using Network::CWireWriter;

namespace Actors {

void StorageOpenPacket::Write(uint8_t* out) const { CWireWriter(out).Key(m_chunk).U16(m_cell); }

bool StorageOpenPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    m_cell = in.U16();
    return in.AtEnd();
}

void StorageDataPacket::Write(uint8_t* out) const { CWireWriter(out).Bytes(m_slots.data(), m_slots.size()); }

bool StorageDataPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    // 36 slots of 5 bytes; row 2, column 3 starts at (2 * 6 + 3) * 5 = 75.
    in.Bytes(m_slots.data(), m_slots.size());
    return in.AtEnd();
}

void StorageModPacket::Write(uint8_t* out) const
{
    CWireWriter(out).Key(m_chunk).U16(m_cell).U8(m_row).U8(m_column).I32(m_itemId).U8(m_count);
}

bool StorageModPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    m_cell = in.U16();
    m_row = in.U8();
    m_column = in.U8();
    m_itemId = in.I32();
    m_count = in.U8();
    return in.AtEnd();
}

// Three drops give 18 + 150 = 168 bytes.
uint64_t StorageDropPacket::GetSize() const { return kFixedSize + kDropRecordSize * m_dropCount; }

void StorageDropPacket::Write(uint8_t* out) const
{
    // The length comes from m_dropCount, not from the span, so m_drops must hold at least 50 bytes
    // for each drop counted.
    CWireWriter(out).Key(m_chunk).U16(m_cell).U32(m_dropCount).Bytes(m_drops.data(), kDropRecordSize * m_dropCount);
}

bool StorageDropPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    m_cell = in.U16();
    m_dropCount = in.U32();
    // The count is checked against the bytes left before it sizes the view: with 120 left, 120 /
    // 50 allows 2 drops and a count of 3 is refused.
    if (m_dropCount > in.Remaining() / kDropRecordSize) {
        return false;
    }
    // m_drops is a span and owns nothing, so the bytes behind it must outlive its use.
    m_drops = in.View(kDropRecordSize * m_dropCount);
    return in.AtEnd();
}

void TerminalOpenPacket::Write(uint8_t* out) const { CWireWriter(out).Key(m_chunk).U16(m_cell).U16(m_screenValue); }

bool TerminalOpenPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    m_cell = in.U16();
    m_screenValue = in.U16();
    return in.AtEnd();
}

}  // namespace Actors
