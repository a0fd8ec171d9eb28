/*
 * Packs and unpacks the records of items lying in the world and of a player's inventory moves.
 * Drop keys and drop records pass through as opaque bytes, while the fields around them are
 * converted one by one. Write and Read must list the same fields in the same order, because
 * nothing in the bytes marks where a field starts. The order on the wire is that of the calls,
 * whatever the layout of the struct in memory.
 */
#include "network/item_records.h"

#include "network/wire_bytes.h"

using Network::CWireReader;
using Network::CWireWriter;

namespace Multiverse {

void ItemDropPacket::Write(uint8_t* out) const
{
    // 4 bytes of player id, 50 of drop record and 12 of chunk key make up the 66 of kSize.
    CWireWriter(out).I32(m_playerId).Bytes(m_drop.data(), m_drop.size()).Key(m_chunk);
}

bool ItemDropPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    in.Bytes(m_drop.data(), m_drop.size());
    m_chunk = in.Key();
    return in.AtEnd();
}

void ItemDropPushPacket::Write(uint8_t* out) const
{
    CWireWriter(out).Bytes(m_key.data(), m_key.size()).Key(m_chunk).U8(m_face);
}

bool ItemDropPushPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    in.Bytes(m_key.data(), m_key.size());
    m_chunk = in.Key();
    m_face = in.U8();
    return in.AtEnd();
}

void ItemDropShiftPacket::Write(uint8_t* out) const
{
    CWireWriter(out).Bytes(m_key.data(), m_key.size()).Key(m_chunk).V3(m_shift);
}

bool ItemDropShiftPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    in.Bytes(m_key.data(), m_key.size());
    m_chunk = in.Key();
    m_shift = in.V3();
    return in.AtEnd();
}

void ItemPickupPacket::Write(uint8_t* out) const
{
    CWireWriter(out).U8(m_count).I32(m_itemId).Bytes(m_key.data(), m_key.size()).Key(m_chunk).U8(m_barSlot);
}

bool ItemPickupPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_count = in.U8();
    m_itemId = in.I32();
    in.Bytes(m_key.data(), m_key.size());
    m_chunk = in.Key();
    // The length of the body decides whether a slot follows. The fields above take 1 + 4 + 14 + 12
    // = 31 bytes, so a 31-byte body is already used up and gets kPickupAnyBarSlot; a 32-byte body
    // supplies its last byte. The slot must therefore stay the last field.
    m_barSlot = body.size() == kSizeWithoutSlot ? kPickupAnyBarSlot : in.U8();
    return in.AtEnd();
}

void ItemRemovalPacket::Write(uint8_t* out) const
{
    // A removal is 27 bytes long, just like ItemDropPushPacket, so the two can be told apart by
    // message type but not by length.
    CWireWriter(out).U8(m_fade).Bytes(m_key.data(), m_key.size()).Key(m_chunk);
}

bool ItemRemovalPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_fade = in.U8();
    in.Bytes(m_key.data(), m_key.size());
    m_chunk = in.Key();
    return in.AtEnd();
}

}  // namespace Multiverse

namespace Actors {

void PlayerItemBarSelectionPacket::Write(uint8_t* out) const { CWireWriter(out).U8(m_slot); }

bool PlayerItemBarSelectionPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_slot = in.U8();
    return in.AtEnd();
}

void PlayerDropSelectedPacket::Write(uint8_t* out) const
{
    CWireWriter(out).U8(m_slot).U8(m_count).I32(m_itemId).V3(m_dropPoint);
}

bool PlayerDropSelectedPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_slot = in.U8();
    m_count = in.U8();
    m_itemId = in.I32();
    m_dropPoint = in.V3();
    return in.AtEnd();
}

void PlayerInvChangePacket::Write(uint8_t* out) const
{
    // The slot travels as 32 bits here, but as a single byte in the bar selection and drop
    // records.
    CWireWriter(out).I32(m_button).I32(m_containerKind).U32(m_slot).U8(m_count).I32(m_itemId);
}

bool PlayerInvChangePacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_button = in.I32();
    m_containerKind = in.I32();
    m_slot = in.U32();
    m_count = in.U8();
    m_itemId = in.I32();
    return in.AtEnd();
}

void PlayerDropHeldPacket::Write(uint8_t* out) const { CWireWriter(out).U8(m_count).I32(m_itemId).V3(m_dropPoint); }

bool PlayerDropHeldPacket::Read(std::span<const uint8_t> body)
{
    // A 17-byte click body would also fit this layout, so Read succeeding does not prove that the
    // message was of this kind.
    CWireReader in(body);
    m_count = in.U8();
    m_itemId = in.I32();
    m_dropPoint = in.V3();
    return in.AtEnd();
}

void PlayerCraftingReqPacket::Write(uint8_t* out) const { CWireWriter(out).U8(m_wholeStack).U32(m_blueprint); }

bool PlayerCraftingReqPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    // The flag is kept as the raw byte, not reduced to 0 or 1.
    m_wholeStack = in.U8();
    m_blueprint = in.U32();
    return in.AtEnd();
}

}  // namespace Actors
