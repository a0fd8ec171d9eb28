/*
 * Packs and unpacks creature spawns, batches of moves, and kills. A batch keeps its moves encoded:
 * LostEntityMovePacket handles the count and the bytes, and LostMoveRecord converts one entry.
 * Entry i starts at byte 34 * i of m_records.
 */
#include "network/creature_records.h"

#include "network/wire_bytes.h"

using Network::CWireReader;
using Network::CWireWriter;

namespace Actors {

void LostEntitySpawnPacket::Write(uint8_t* out) const
{
    CWireWriter(out).Key(m_chunk).Bytes(m_creature.data(), m_creature.size());
}

bool LostEntitySpawnPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    in.Bytes(m_creature.data(), m_creature.size());
    return in.AtEnd();
}

void LostMoveRecord::Write(uint8_t* out) const
{
    CWireWriter(out).I32(m_actorKind).I32(m_creatureId).U8(m_moving).U8(m_state).V3(m_position).Zeros(12);
}

LostMoveRecord LostMoveRecord::Read(const uint8_t* in)
{
    // The caller must guarantee 34 readable bytes, as no length comes with the pointer. Only the
    // first 22 are decoded.
    CWireReader r(std::span<const uint8_t>(in, kSize));
    LostMoveRecord record;
    record.m_actorKind = r.I32();
    record.m_creatureId = r.I32();
    record.m_moving = r.U8();
    record.m_state = r.U8();
    record.m_position = r.V3();
    return record;
}

void LostEntityMovePacket::Write(uint8_t* out) const
{
    CWireWriter(out).U16(m_count).Bytes(m_records.data(), LostMoveRecord::kSize * m_count);
}

bool LostEntityMovePacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_count = in.U16();
    // The count is checked before the view is taken. A 70-byte body leaves 68 bytes after the
    // count, so 2 records pass and 3 are refused.
    if (m_count > in.Remaining() / LostMoveRecord::kSize) {
        return false;
    }
    m_records = in.View(LostMoveRecord::kSize * m_count);
    return in.AtEnd();
}

void LostEntityKillPacket::Write(uint8_t* out) const { CWireWriter(out).I32(m_actorKind).I32(m_creatureId).U8(m_alive); }

bool LostEntityKillPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_actorKind = in.I32();
    m_creatureId = in.I32();
    m_alive = in.U8();
    return in.AtEnd();
}

}  // namespace Actors
