// The world chunk's answers to its physics chunk: the services of the world around it (liquid groups, fades,
// creatures, sounds, the source-block map) and the host's messages about the chunk's blocks and drops.

#include <cstring>

#include "network/block_records.h"
#include "network/item_records.h"
#include "network/storage_records.h"
#include "network/vosk_network.h"
#include "network/wire_bytes.h"
#include "world/universe.h"
#include "world/world.h"
#include "world/world_chunk.h"

namespace Multiverse {

void CWorldChunk::Send(uint32_t type, const Network::IPacketObj& packet, int32_t mode, int32_t target)
{
    if (m_host && m_endpoint != nullptr) {
        m_endpoint->Send(type, &packet, mode, target);
    }
}

void CWorldChunk::PushBlockChange(const BlockChange& change)
{
    if (CWorld* pWorld = World()) {
        pWorld->PushBlockChange(change);
    }
}

void CWorldChunk::PushLiquidGroup(Physics::LiquidGroup group)
{
    // Messages leave from the host alone. On a client, or while there is no endpoint, `Send` drops
    // the packet silently, so this early return matters too: nothing is packed that could not be
    // used.
    CWorld* pWorld = World();
    if (pWorld == nullptr || !m_host) {
        return;
    }
    auto data = std::make_unique<LiquidPlaceGroupData>();
    data->m_chunk = group.m_key;
    // The writer gets a bare pointer into the buffer, so the full size has to be there before the
    // loop. Record i starts at i * kCellBytes, and the three fields written for it have to fit in
    // that stride or they run into the next record.
    data->m_cells.resize(group.m_cells.size() * LiquidPlaceGroupData::kCellBytes);
    for (size_t i = 0; i < group.m_cells.size(); ++i) {
        Network::CWireWriter(data->m_cells.data() + i * LiquidPlaceGroupData::kCellBytes)
            .U32(group.m_cells[i].m_cell)
            .U8(group.m_cells[i].m_data)
            .U16(group.m_cells[i].m_blockId);
    }
    pWorld->PushLiquidGroup(std::move(data));
}

void CWorldChunk::AddBlockFade(const Math::VectorInt3& block, uint16_t blockId)
{
    if (CWorld* pWorld = World()) {
        pWorld->Fade().AddFade(block, blockId, nullptr);
    }
}

// The map's walk is not cut short here: once fn returns false, `going` keeps it from being called
// for the remaining pawns, which are passed over just as null ones are.
void CWorldChunk::ForEachPawnBox(const std::function<bool(const Physics::ActorBox&)>& fn) const
{
    bool going = true;
    m_pawns.ForEach([&](const uint32_t&, const PawnPtr& pawn) {
        if (going && pawn != nullptr) {
            going = fn(pawn->GetCollisionBox());
        }
    });
}

Physics::IChunkActor* CWorldChunk::TrySpawnLost(const float point[3], const std::function<bool(const float*)>& veto,
                                                uint32_t& id)
{
    CWorld* pWorld = World();
    if (pWorld == nullptr || pWorld->m_creatures == nullptr) {
        return nullptr;
    }
    return pWorld->m_creatures->TrySpawnLost(point, veto, id);
}

void CWorldChunk::PlayPickupSound(const float point[3])
{
    CWorld* pWorld = World();
    if (pWorld != nullptr && pWorld->m_sounds != nullptr) {
        pWorld->m_sounds->PlayPickup(point);
    }
}

void CWorldChunk::OnSourceBlockChanged(uint16_t cell, uint16_t /*oldId*/, uint16_t newId)
{
    CWorld* pWorld = World();
    if (!m_host || pWorld == nullptr) {
        return;
    }
    // The cell packs x in its top four bits, z in the next four and, in the low byte, the depth
    // below the chunk's top layer. Cell 0x3A05 gives x 3, z 10 and y 255 - 5 = 250, to which the
    // chunk's origin is added.
    const Math::VectorInt3 block{m_physics.m_origin.x + (cell >> 12), m_physics.m_origin.y + 255 - (cell & 255),
                                 m_physics.m_origin.z + ((cell >> 8) & 15)};
    pWorld->OnSourceBlockChanged(block, newId);
}

void CWorldChunk::CloseStorageView(uint16_t cell, uint32_t playerId)
{
    CWorld* pWorld = World();
    // Player id 0 stands for this machine's own player, whose view is closed by a direct call. The
    // return also covers a missing world, so that 0 is not used as a network target.
    if (playerId == 0) {
        if (pWorld != nullptr && pWorld->m_players != nullptr) {
            pWorld->m_players->CloseOwnStorageView();
        }
        return;
    }
    Actors::StorageClosePacket close;
    close.m_chunk = m_key;
    close.m_cell = cell;
    Send(Network::kMsgStorageClose, close, Network::kSendTarget, static_cast<int32_t>(playerId));
}

void CWorldChunk::CloseTerminal(uint16_t cell, uint32_t playerId)
{
    CWorld* pWorld = World();
    if (playerId == 0) {
        if (pWorld != nullptr && pWorld->m_players != nullptr) {
            pWorld->m_players->CloseOwnTerminal();
        }
        return;
    }
    Actors::TerminalClosePacket close;
    close.m_chunk = m_key;
    close.m_cell = cell;
    Send(Network::kMsgTerminalClose, close, Network::kSendTarget, static_cast<int32_t>(playerId));
}

// This is the one message here whose packet is not given the chunk's key; its cell comes straight
// from the notice's three position values.
void CWorldChunk::SendBlockPlace(const Physics::BlockPlaceNotice& notice)
{
    BlockPlacePacket place;
    place.m_flags = notice.m_flags;
    place.m_itemBarSlot = notice.m_slot;
    place.m_newId = notice.m_newId;
    place.m_oldId = notice.m_oldId;
    place.m_data = notice.m_data;
    place.m_cell = {notice.m_position[0], notice.m_position[1], notice.m_position[2]};
    Send(Network::kMsgBlockPlace, place, Network::kSendAll, -1);
}

// An empty list still sends a group, with a count of 0. m_count counts cells, not bytes, and the
// encoded bytes stay in the local `entries` until Send has returned.
void CWorldChunk::SendBreakGroup(const std::vector<Math::VectorInt3>& cells)
{
    std::vector<uint8_t> entries(cells.size() * BlockBreakGroupPacket::kEntrySize);
    for (size_t i = 0; i < cells.size(); ++i) {
        Network::CWireWriter(entries.data() + i * BlockBreakGroupPacket::kEntrySize).Key(cells[i]);
    }
    BlockBreakGroupPacket group;
    group.m_chunk = m_key;
    group.m_count = static_cast<uint32_t>(cells.size());
    group.m_cells = entries;
    Send(Network::kMsgBlockBreakGroup, group, Network::kSendAll, -1);
}

void CWorldChunk::SendPlaceGroup(const std::vector<BlockPlaceRecord>& placements)
{
    std::vector<uint8_t> entries(placements.size() * BlockPlaceGroupPacket::kEntrySize);
    for (size_t i = 0; i < placements.size(); ++i) {
        const BlockPlaceRecord& p = placements[i];
        // The order id, x, y, z and the field widths are the layout of an entry. Together they
        // have to match kEntrySize, since the next entry starts that many bytes on.
        Network::CWireWriter(entries.data() + i * BlockPlaceGroupPacket::kEntrySize)
            .U16(p.m_blockId)
            .I32(p.m_x)
            .I32(p.m_y)
            .I32(p.m_z);
    }
    BlockPlaceGroupPacket group;
    group.m_chunk = m_key;
    group.m_count = static_cast<uint32_t>(placements.size());
    group.m_cells = entries;
    Send(Network::kMsgBlockPlaceGroup, group, Network::kSendAll, -1);
}

// Mode and target are the caller's choice, so the same record can go to everyone or to a single
// player.
void CWorldChunk::SendItemDrop(int32_t playerId, const ItemDropRecord& drop, int32_t mode, int32_t target)
{
    ItemDropPacket packet;
    packet.m_playerId = playerId;
    packet.m_drop = drop;
    packet.m_chunk = m_key;
    Send(Network::kMsgItemDrop, packet, mode, target);
}

void CWorldChunk::SendDropPush(const DropKeyRecord& key, uint8_t face)
{
    ItemDropPushPacket packet;
    packet.m_key = key;
    packet.m_chunk = m_key;
    packet.m_face = face;
    Send(Network::kMsgItemDropPush, packet, Network::kSendAll, -1);
}

void CWorldChunk::SendDropShift(const DropKeyRecord& key, const float offset[3])
{
    ItemDropShiftPacket packet;
    packet.m_key = key;
    packet.m_chunk = m_key;
    packet.m_shift = {offset[0], offset[1], offset[2]};
    Send(Network::kMsgItemDropShift, packet, Network::kSendAll, -1);
}

void CWorldChunk::SendDropPickup(int32_t target, uint8_t count, int32_t itemId, const DropKeyRecord& key,
                                 uint8_t barSlot)
{
    ItemPickupPacket packet;
    packet.m_barSlot = barSlot;
    packet.m_count = count;
    packet.m_itemId = itemId;
    packet.m_key = key;
    packet.m_chunk = m_key;
    Send(Network::kMsgItemPickup, packet, Network::kSendTarget, target);
}

void CWorldChunk::SendDropRemoval(uint8_t fade, const DropKeyRecord& key, int32_t mode, int32_t target)
{
    ItemRemovalPacket packet;
    packet.m_fade = fade;
    packet.m_key = key;
    packet.m_chunk = m_key;
    Send(Network::kMsgItemRemoval, packet, mode, target);
}

// The records are laid end to end without separators, and m_dropCount carries the number of
// records. sizeof merely sizes the reserve; what is sent is the bytes between begin and end.
void CWorldChunk::SendStorageDrop(uint16_t cell, const std::vector<ItemDropRecord>& drops)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(drops.size() * sizeof(ItemDropRecord));
    for (const ItemDropRecord& drop : drops) {
        bytes.insert(bytes.end(), drop.begin(), drop.end());
    }
    Actors::StorageDropPacket packet;
    packet.m_chunk = m_key;
    packet.m_cell = cell;
    packet.m_dropCount = static_cast<uint32_t>(drops.size());
    packet.m_drops = bytes;
    Send(Network::kMsgStorageDrop, packet, Network::kSendAll, -1);
}

void CWorldChunk::PickUpForPawn(uint32_t playerId, const PawnPtr& pawn)
{
    Actors::IItemReceiver* pReceiver = pawn != nullptr ? pawn->ItemReceiver() : nullptr;
    // A null pawn gives a null receiver, so the first half of the test also keeps IsAlive from
    // being called through a null pawn.
    if (pReceiver == nullptr || !pawn->IsAlive()) {
        return;
    }
    float position[3] = {};
    pawn->ReadPosition(position);
    Actors::CItemDrops::Pickup pickup;
    // The pickup is announced only if the physics chunk reports success; otherwise `pickup` is not
    // read.
    if (m_physics.PickUpDrop(*pReceiver, position, 1.25f, 1.0f, pickup)) {
        m_physics.AnnouncePickup(static_cast<int32_t>(playerId), pickup);
    }
}

}  // namespace Multiverse
