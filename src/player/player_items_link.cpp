/*
 * Turns item, storage and terminal messages from the network into calls on the game's own objects.
 * Drop messages go through the block store to one chunk's drop list, while player messages find a
 * pawn's interface and leave the item rules to it. On the host a joined player is looked up by id;
 * on a client the local pawn is used. Nothing is queued or kept here between messages, so each
 * call finds its target anew, and one whose target is missing does nothing or returns false.
 */
#include "player/player_items_link.h"

#include <cstring>

#include "blocks/item.h"
#include "blocks/item_list.h"
#include "network/item_records.h"
#include "player/life.h"
#include "player/pawn_game_state.h"
#include "player/player_interface.h"
#include "player/player_pawn.h"
#include "world/item_drops.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace Life {

using Actors::CItemDrops;
using Actors::CPlayerInterface;

namespace {

// Only the pointer is passed on, not the length, so the span must already hold a whole key record.
CItemDrops::Key KeyOf(std::span<const uint8_t> key) { return CItemDrops::Key::FromRecord(key.data()); }

}  // namespace

// The pawn is held by the registry until its teardown runs on the main thread, after the network thread has let go
// of it; a pointer to its interface lives no longer than one message.
CPlayerInterface* CPlayerItemsLink::InterfaceOf(uint32_t playerId, bool living) const
{
    const PawnPtr pawn = m_life->FindPlayer(playerId);
    // With living set, a dead player's request is dropped here. Moves that change items ask for
    // it; selecting a slot and opening or closing a storage do not.
    if (pawn == nullptr || (living && !pawn->Vitals().IsAlive())) {
        return nullptr;
    }
    // The cast gives null if the pawn carries another kind of CPawnItems, so callers test the
    // result even when the player exists.
    return dynamic_cast<CPlayerInterface*>(&pawn->Interface());
}

CPlayerInterface* CPlayerItemsLink::LocalInterface() const
{
    const PawnPtr& pawn = m_life->LocalPawn();
    return pawn != nullptr ? dynamic_cast<CPlayerInterface*>(&pawn->Interface()) : nullptr;
}

// Drops, client

void CPlayerItemsLink::RestoreDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> record)
{
    Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore;
    // The length is checked before the copy because memcpy reads a fixed number of bytes, whatever
    // the span holds.
    if (pStore == nullptr || record.size() != Network::kDropRecordBytes) {
        return;
    }
    Multiverse::ItemDropRecord bytes = {};
    std::memcpy(bytes.data(), record.data(), bytes.size());
    pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) {
        target.m_itemDrops.Restore(CItemDrops::SaveData::FromRecord(bytes));
    });
}

void CPlayerItemsLink::PushDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key, uint8_t face)
{
    if (Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore) {
        pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) { target.m_itemDrops.ApplyPush(KeyOf(key), face); });
    }
}

// The shift is relative: a drop at height 10.0 with shift.y of -0.5 ends at 9.5, and applying the
// same message twice would move it twice. Height lives in m_y, apart from the horizontal pair in
// m_position[0] and [2].
void CPlayerItemsLink::ShiftDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key,
                                 const Math::Vector3& shift)
{
    if (Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore) {
        pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) {
            target.m_itemDrops.Visit(KeyOf(key), [&](CItemDrops::Data& drop) {
                drop.m_position[0] += shift.x;
                drop.m_y += shift.y;
                drop.m_position[2] += shift.z;
            });
        });
    }
}

void CPlayerItemsLink::TakeDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key)
{
    if (Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore) {
        pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) {
            CItemDrops::Data drop;
            // Take hands the drop out in a local copy, so its position is still at hand for the
            // sound. A key that matches no drop plays nothing.
            if (target.m_itemDrops.Take(KeyOf(key), drop) && target.m_owner != nullptr) {
                const float point[3] = {drop.m_position[0], drop.m_y, drop.m_position[2]};
                target.m_owner->PlayPickupSound(point);
            }
        });
    }
}

void CPlayerItemsLink::FadeDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key)
{
    if (Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore) {
        pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) {
            // The drop is only marked invalid; this call does not take it out of the list and
            // plays no pickup sound.
            target.m_itemDrops.Visit(KeyOf(key), [](CItemDrops::Data& drop) { drop.m_valid = 0; });
        });
    }
}

// GiveLocal passes the message's slot byte on unconverted, so both sides must use the same number
// for no slot.
static_assert(Multiverse::kPickupAnyBarSlot == Actors::kAnyBarSlot,
              "a pickup naming no slot leaves the choice to the player");

void CPlayerItemsLink::GiveLocal(int32_t itemId, uint8_t count, uint8_t barSlot)
{
    CPlayerInterface* pItems = LocalInterface();
    const Actors::CItemList* pList = Actors::GetItemList();
    // The sign is tested before the cast below, since an id of -1 would turn into 4294967295 as an
    // unsigned number.
    if (pItems == nullptr || pList == nullptr || itemId <= 0 || count == 0) {
        return;
    }
    if (Actors::CItem* pType = pList->FindItemType(static_cast<uint32_t>(itemId))) {
        // The item type decides what being given means, so this code does not add to the slots
        // itself.
        pType->GiveTo(*pItems, count, barSlot);
    }
}

// A joined player's moves, host

void CPlayerItemsLink::SelectSlot(uint32_t playerId, uint8_t slot)
{
    // A dead player's selection is followed too, which keeps the host's copy in step for later
    // pickups.
    if (CPlayerInterface* pItems = InterfaceOf(playerId, false)) {
        pItems->SelectSlot(slot);
    }
}

void CPlayerItemsLink::DropFromBarSlot(uint32_t playerId, const Actors::PlayerDropSelectedPacket& request)
{
    if (CPlayerInterface* pItems = InterfaceOf(playerId, true)) {
        // The message carries three coordinates; w is set to 1 to make the vector a position.
        const Math::Vector4 point{request.m_dropPoint.x, request.m_dropPoint.y, request.m_dropPoint.z, 1.0f};
        pItems->DropFromBarSlot(request.m_slot, request.m_itemId, request.m_count, point);
    }
}

void CPlayerItemsLink::Click(uint32_t playerId, const Actors::PlayerInvChangePacket& click)
{
    CPlayerInterface* pItems = InterfaceOf(playerId, true);
    if (pItems == nullptr) {
        return;
    }
    // The fields are filled by order: kind, slot, count, id. Swapping two would still compile but
    // break the comparison with the slot's content.
    const Actors::ContainerClick record{click.m_containerKind, click.m_slot, click.m_count, click.m_itemId};
    if (click.m_button == 0) {
        pItems->OnPrimaryClick(record);
    } else if (click.m_button == 1) {
        // Button 0 is primary and 1 secondary; another value changes nothing.
        pItems->OnSecondaryClick(record);
    }
}

void CPlayerItemsLink::ReturnHeld(uint32_t playerId)
{
    if (CPlayerInterface* pItems = InterfaceOf(playerId, true)) {
        pItems->ReturnHeldItem();
    }
}

void CPlayerItemsLink::DropHeld(uint32_t playerId, const Actors::PlayerDropHeldPacket& request)
{
    if (CPlayerInterface* pItems = InterfaceOf(playerId, true)) {
        const Math::Vector4 point{request.m_dropPoint.x, request.m_dropPoint.y, request.m_dropPoint.z, 1.0f};
        pItems->DropHeldAt(request.m_itemId, request.m_count, point);
    }
}

void CPlayerItemsLink::Craft(uint32_t playerId, uint32_t blueprint, bool wholeStack)
{
    CPlayerInterface* pItems = InterfaceOf(playerId, true);
    const Actors::CCraftingList* pList = Actors::GetCraftingList();
    // Only the blueprint's id travels, so the recipe comes from this machine's own list, and an
    // unknown id crafts nothing.
    Actors::ICraftingBlueprint* pBlueprint = pList != nullptr ? pList->Find(blueprint) : nullptr;
    if (pItems != nullptr && pBlueprint != nullptr) {
        pItems->Craft(*pBlueprint, wholeStack);
    }
}

// Storages

bool CPlayerItemsLink::OpenStorage(uint32_t playerId, const Math::VectorInt3& chunk, uint16_t cell,
                                   std::array<uint8_t, Network::kStorageBytes>& contents)
{
    Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore;
    if (pStore == nullptr) {
        return false;
    }
    // Zeroed first because the result reports whether the chunk was visited, not whether the cell
    // has a storage. If the inner visit copies nothing, the caller gets true with zeroed contents.
    contents.fill(0);
    const bool found = pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) {
        target.m_storages.Visit(cell, [&](const Actors::BlockStorageData& storage) {
            std::memcpy(contents.data(), storage.m_bytes, contents.size());
        });
    });
    if (!found) {
        return false;
    }
    // The target is set only after the chunk was reached. A player without an interface still gets
    // the contents.
    if (CPlayerInterface* pItems = InterfaceOf(playerId, false)) {
        pItems->Storage().SetTarget(Actors::StorageTarget{chunk, cell});
    }
    return true;
}

void CPlayerItemsLink::CloseStorage(uint32_t playerId)
{
    // Works for a dead player as well, so dying does not keep a storage open on the host.
    if (CPlayerInterface* pItems = InterfaceOf(playerId, false)) {
        pItems->Storage().SetTarget(std::nullopt);
    }
}

void CPlayerItemsLink::SetStorageContents(const std::array<uint8_t, Network::kStorageBytes>& contents)
{
    if (CPlayerInterface* pItems = LocalInterface()) {
        Actors::BlockStorageData data;
        std::memcpy(data.m_bytes, contents.data(), contents.size());
        pItems->Storage().SetContents(data);
    }
}

void CPlayerItemsLink::ClearStorageView()
{
    if (CPlayerInterface* pItems = LocalInterface()) {
        pItems->Storage().ClearView();
    }
}

// This and AddToStorage change one slot of the local view by a count, so they build on the
// contents set before, whereas SetStorageContents hands over the whole block.
void CPlayerItemsLink::RemoveFromStorage(uint8_t row, uint8_t column, uint8_t count)
{
    if (CPlayerInterface* pItems = LocalInterface()) {
        pItems->Storage().RemoveFromSlot(row, column, count);
    }
}

void CPlayerItemsLink::AddToStorage(uint8_t row, uint8_t column, int32_t itemId, uint8_t count)
{
    if (CPlayerInterface* pItems = LocalInterface()) {
        pItems->Storage().AddToSlot(row, column, itemId, count, false);
    }
}

// Terminals

bool CPlayerItemsLink::AddTerminalUser(const Math::VectorInt3& chunk, uint16_t cell, uint32_t playerId)
{
    Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore;
    // True means the chunk was visited; the store's own call reports nothing back here.
    return pStore != nullptr && pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) {
        pStore->AddTerminalUser(target, cell, playerId);
    });
}

bool CPlayerItemsLink::RemoveTerminalUser(const Math::VectorInt3& chunk, uint16_t cell, uint32_t playerId)
{
    Physics::CPhysicalWorld* pStore = m_life->m_world.m_blockStore;
    // The player is named by id alone and no pawn is looked up, so removal also works once the
    // pawn is gone.
    return pStore != nullptr && pStore->VisitChunk(chunk, [&](Physics::CPhysicsChunk& target) {
        pStore->RemoveTerminalUser(target, cell, playerId);
    });
}

void CPlayerItemsLink::CloseLocalTerminal() { Actors::RequestStateExit(App::CGameState::kTerminal); }

}  // namespace Life
