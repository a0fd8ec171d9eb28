// The items lying in a physics chunk as the chunk's own operations make, take and announce them: the drops of
// broken blocks and storages, players' drops, pickups, and the closing of the views on removed storages and
// terminals.

#include <cmath>

#include "blocks/item_list.h"
#include "world/physics_chunk.h"

namespace Physics {

// Changes the chunk's own drops, storages and viewer sets, then passes the result to the owner
// when there is one. SpawnItemDrop instead hands the created drop back through its out parameter
// and sends nothing itself. A pickup takes two steps: PickUpDrop fills a Pickup, and
// AnnouncePickup turns that same Pickup into messages, so it must come second and only after a
// true result.
bool CPhysicsChunk::SpawnItemDrop(int32_t itemId, uint8_t count, uint16_t cell, const float position[3],
                                  Actors::CItemDrops::SaveData& out)
{
    if (m_state.load() == kStateNotLoaded) {
        return false;
    }
    Actors::CItemDrops::SpawnRequest request;
    request.m_itemId = itemId;
    request.m_count = count;
    request.m_cell = cell;
    request.m_position[0] = position[0];
    request.m_position[1] = position[1];
    request.m_position[2] = position[2];
    request.m_initialAge = -0.5f;
    out = m_itemDrops.Create(request);
    return true;
}

void CPhysicsChunk::SpawnBlockDrop(uint16_t cell, uint32_t itemId, const float point[3])
{
    // Without an owner, or on a client, no drop is created, so the block's item exists only where
    // it can also be announced.
    if (m_owner == nullptr || !m_owner->IsHost()) {
        return;
    }
    Actors::CItemDrops::SpawnRequest request;
    request.m_itemId = static_cast<int32_t>(itemId);
    request.m_count = 1;
    request.m_cell = cell;
    request.m_position[0] = point[0];
    request.m_position[1] = point[1];
    request.m_position[2] = point[2];
    request.m_jitter = true;
    const Actors::CItemDrops::SaveData drop = m_itemDrops.Create(request);
    // The record comes from the drop that Create returned, not from the request, so receivers get
    // the position and key actually stored. The last -1 stands where a targeted send names its
    // player.
    m_owner->SendItemDrop(-1, drop.ToRecord(), SendToAll, -1);
}

bool CPhysicsChunk::DropStorageContents(uint16_t cell)
{
    const Actors::CItemList* pList = Actors::GetItemList();
    float centre[3];
    CellCentre(cell, centre);
    // Collected here so that the send happens once, after Visit has returned.
    std::vector<Multiverse::ItemDropRecord> drops;
    // The contents become drops while the storages' lock is held: nobody takes from a storage that is going.
    m_storages.Visit(cell, [&](const Actors::BlockStorageData& contents) {
        contents.ForEachSlot([&](const Actors::InvSlot& slot) {
            const Actors::CItem* pType =
                pList != nullptr ? pList->FindItemType(static_cast<uint32_t>(slot.m_itemId)) : nullptr;
            // Empty slots, unknown types and undroppable items leave no drop and use up no random
            // numbers. Without an item list this skips every slot.
            if (slot.m_itemId == 0 || pType == nullptr || pType->m_droppable == 0) {
                return;
            }
            // Multiplying by 2^-64 scales a 64-bit draw to the range 0 to 1.
            const double r1 = static_cast<double>(m_random()) * 0x1p-64;
            const double r2 = static_cast<double>(m_random()) * 0x1p-64;
            const double r3 = static_cast<double>(m_random()) * 0x1p-64;
            Actors::CItemDrops::SpawnRequest request;
            request.m_itemId = slot.m_itemId;
            request.m_count = slot.m_count;
            request.m_cell = cell;
            // Offsets are centred on zero: x and z stray at most 0.475 from the centre, y at most
            // 0.2375. A draw of 0.9 gives (0.9 - 0.5) * 0.95 = 0.38 on x.
            request.m_position[0] = centre[0] + static_cast<float>((r3 - 0.5) * 0.95);
            request.m_position[1] = centre[1] + static_cast<float>((r2 - 0.5) * 0.475);
            request.m_position[2] = centre[2] + static_cast<float>((r1 - 0.5) * 0.95);
            request.m_initialAge = -0.5f;
            drops.push_back(m_itemDrops.Create(request).ToRecord());
        });
    });
    if (m_owner != nullptr) {
        // Sent even when the list is empty.
        m_owner->SendStorageDrop(cell, drops);
    }
    return true;
}

void CPhysicsChunk::CloseStorageViewers(uint16_t cell)
{
    CloseViews(m_storageViewers, cell, true);
}

void CPhysicsChunk::CloseTerminalUsers(uint16_t cell)
{
    CloseViews(m_terminalUsers, cell, false);
}

void CPhysicsChunk::CloseViews(CCellMap<PlayerSet>& sets, uint16_t cell, bool storage)
{
    PlayerSet players;
    // Taken before the owner check, so the set is handled the same way without an owner. The loop
    // then walks a local set while it calls out.
    sets.Take(cell, players);
    if (m_owner == nullptr) {
        return;
    }
    for (uint32_t playerId : players) {
        if (storage) {
            m_owner->CloseStorageView(cell, playerId);
        } else {
            m_owner->CloseTerminal(cell, playerId);
        }
    }
}

bool CPhysicsChunk::PickUpDrop(Actors::IItemReceiver& pawn, const float pawnPosition[3], float radius,
                               float height, Actors::CItemDrops::Pickup& out)
{
    if (!m_itemDrops.TryPickups(pawn, pawnPosition, radius, height, out)) {
        return false;
    }
    if (m_owner != nullptr) {
        // The sound plays 0.125 above the taken drop: a drop at height 64 sounds at 64.125.
        const float point[3] = {out.m_taken.m_position[0], out.m_taken.m_position[1] + 0.125f,
                                out.m_taken.m_position[2]};
        m_owner->PlayPickupSound(point);
    }
    return true;
}

void CPhysicsChunk::AnnouncePickup(int32_t playerId, const Actors::CItemDrops::Pickup& pickup)
{
    if (m_owner == nullptr) {
        return;
    }
    const Multiverse::DropKeyRecord key = pickup.m_taken.m_key.ToRecord();
    m_owner->SendDropPickup(playerId, pickup.m_taken.m_count, pickup.m_taken.m_itemId, key, pickup.m_barSlot);
    // After a partial pickup the picking player is sent the rest as a drop. After a full one the
    // removal goes to everybody else, since the pickup message already named that player.
    if (pickup.m_remains) {
        m_owner->SendItemDrop(-1, pickup.m_rest.ToRecord(), SendToTarget, playerId);
    } else {
        m_owner->SendDropRemoval(0, key, SendToAllButTarget, playerId);
    }
}

}  // namespace Physics
