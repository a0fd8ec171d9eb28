/*
 * Turns player records into message bodies and back. Write and Read of a record handle the same
 * fields in the same order, and that order is the wire format: a change in one must be made in the
 * other. Write gets a bare pointer, so the caller provides room for the whole body. Read fills the
 * fields as it goes and accepts only a body that ends right after the last one; after false the
 * fields may be partly overwritten and must not be used.
 */
#include "network/player_records.h"

#include "network/wire_bytes.h"

using Network::CWireReader;
using Network::CWireWriter;

namespace Actors {

void PlayerConnectPacket::Write(uint8_t* out) const
{
    CWireWriter w(out);
    // Read ignores this leading zero byte and the 48 zeros further on, but must skip both to stay
    // aligned.
    w.U8(0).I32(m_playerId).F32(m_pitch).F32(m_yaw).V3(m_position);
    w.Bytes(m_inventory.data(), m_inventory.size()).U8(m_selectedSlot).Bytes(m_itemBar.data(), m_itemBar.size());
    w.I32(m_credits).Bytes(m_vitals.data(), m_vitals.size()).Zeros(48);
    w.U8(m_hasRespawnTerminal).U8(m_respawnOrientationKnown).V3(m_respawnCell).U8(m_respawnData);
    w.U32(m_sourceBlockCount).Bytes(m_sourceBlocks.data(), kSourceBlockEntrySize * m_sourceBlockCount);
}

bool PlayerConnectPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    in.Skip(1);
    m_playerId = in.I32();
    m_pitch = in.F32();
    m_yaw = in.F32();
    m_position = in.V3();
    in.Bytes(m_inventory.data(), m_inventory.size());
    m_selectedSlot = in.U8();
    in.Bytes(m_itemBar.data(), m_itemBar.size());
    m_credits = in.I32();
    in.Bytes(m_vitals.data(), m_vitals.size());
    in.Skip(48);
    m_hasRespawnTerminal = in.U8();
    m_respawnOrientationKnown = in.U8();
    m_respawnCell = in.V3();
    m_respawnData = in.U8();
    m_sourceBlockCount = in.U32();
    // The count comes from the body, so it is held against the bytes left before it sizes
    // anything. Dividing avoids a product that could wrap for a huge count.
    if (m_sourceBlockCount > in.Remaining() / kSourceBlockEntrySize) {
        return false;
    }
    m_sourceBlocks = in.View(kSourceBlockEntrySize * m_sourceBlockCount);
    return in.AtEnd();
}

void PlayerNewPacket::Write(uint8_t* out) const
{
    // The name has no length of its own and runs to the end of the body, so it must stay the last
    // field.
    CWireWriter(out).I32(m_playerId).F32(m_pitch).F32(m_yaw).V3(m_position).U8(m_alive).Bytes(m_name);
}

bool PlayerNewPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    m_pitch = in.F32();
    m_yaw = in.F32();
    m_position = in.V3();
    m_alive = in.U8();
    // At least one 16-bit unit is needed, and only whole ones: 2 or 8 bytes pass, 0 or 7 fail.
    if (!in.Ok() || in.Remaining() < 2 || in.Remaining() % 2 != 0) {
        return false;
    }
    m_name = in.View(in.Remaining());
    return in.AtEnd();
}

std::u16string PlayerNewPacket::Name() const { return Network::DecodeWireText(m_name); }

void PlayerActionPacket::Write(uint8_t* out) const { CWireWriter(out).I32(m_playerId).U64(m_actions); }

bool PlayerActionPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    m_actions = in.U64();
    return in.AtEnd();
}

void RigidTransformPacket::Write(uint8_t* out) const
{
    CWireWriter(out).I32(m_actorKind).I32(m_playerId).F32(m_pitch).F32(m_yaw).V3(m_position).V3(m_offset);
}

bool RigidTransformPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_actorKind = in.I32();
    m_playerId = in.I32();
    m_pitch = in.F32();
    m_yaw = in.F32();
    m_position = in.V3();
    m_offset = in.V3();
    return in.AtEnd();
}

void RigidMovementPacket::Reset()
{
    // Only these four fields are cleared; whatever else m_body holds stays.
    m_body.m_pitch = 0.0f;
    m_body.m_yaw = 0.0f;
    m_body.m_position = {};
    m_body.m_offset = {};
}

void PlayerVitalsDamagePacket::Write(uint8_t* out) const { CWireWriter(out).I32(m_playerId).U64(m_afflictions); }

bool PlayerVitalsDamagePacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    m_afflictions = in.U64();
    return in.AtEnd();
}

void PlayerVitalsPingPacket::Write(uint8_t* out) const { CWireWriter(out).U32(m_playerId).F32(m_signal); }

bool PlayerVitalsPingPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.U32();
    m_signal = in.F32();
    return in.AtEnd();
}

void PlayerVitalsKillPacket::Write(uint8_t* out) const
{
    CWireWriter(out).I32(m_playerId).Key(m_chunk).U32(m_dropCount).Bytes(m_drops.data(), kDropRecordSize * m_dropCount);
}

bool PlayerVitalsKillPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    m_chunk = in.Key();
    m_dropCount = in.U32();
    // With bytes for three records left, a count of 4 fails here, while a count of 2 passes and
    // fails at the end because one record remains.
    if (m_dropCount > in.Remaining() / kDropRecordSize) {
        return false;
    }
    m_drops = in.View(kDropRecordSize * m_dropCount);
    return in.AtEnd();
}

void PlayerReestablishPacket::Write(uint8_t* out) const { CWireWriter(out).I32(m_playerId).V3(m_position); }

bool PlayerReestablishPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    m_position = in.V3();
    return in.AtEnd();
}

void PlayerChatMessagePacket::Write(uint8_t* out) const
{
    // 2ull makes the product 64-bit: 2147483648 units are 4294967296 bytes, which would be 0 in 32
    // bits.
    CWireWriter(out).I32(m_senderId).U32(m_units).Bytes(m_text.data(), 2ull * m_units);
}

bool PlayerChatMessagePacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_senderId = in.I32();
    m_units = in.U32();
    if (m_units > in.Remaining() / 2) {
        return false;
    }
    m_text = in.View(2ull * m_units);
    return in.AtEnd();
}

// Decoded anew at each call; the record keeps the wire form.
std::u16string PlayerChatMessagePacket::Text() const { return Network::DecodeWireText(m_text); }

}  // namespace Actors
