/*
 * Holds one player's item bar, grid and hand, and applies clicks, drops, crafting and returns to
 * them under m_lock. On a client such an action changes its own copy at once and a message for the
 * host follows it; elsewhere drops are spawned straight into the world. Changed containers set
 * m_changed, from which UpdateCrafting rebuilds the crafting totals while the inventory is open.
 * The Locked methods, AddItemsFrom, RemoveItems and CountItem take no lock and need the caller to
 * hold m_lock. Where both are taken, m_lock comes before m_crafting.m_mutex.
 */
#include "player/player_interface.h"

#include <algorithm>
#include <mutex>

#include "blocks/item_id.h"
#include "core/frame_context.h"
#include "network/item_records.h"
#include "network/vosk_client.h"
#include "player/pawn_game_state.h"
#include "player/pawn_world.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace Actors {

namespace {

constexpr int32_t kTerminalId = static_cast<int32_t>(ItemId::Terminal);
constexpr int32_t kButtonPrimary = 0;
constexpr int32_t kButtonSecondary = 1;

// Either field at zero makes a slot empty, so a count of 0 with a leftover id is treated like
// ItemSlot{}.
bool IsEmpty(const ItemSlot& slot) { return slot.m_count == 0 || slot.m_itemId == 0; }

// What a click showed, as a slot: an empty slot whatever id it named.
ItemSlot ShownSlot(const ContainerClick& click)
{
    return click.m_count == 0 ? ItemSlot{} : ItemSlot{click.m_count, click.m_itemId};
}

// The count must not exceed the slot's, as the byte would wrap: 2 less 3 gives 255. The id is
// cleared with the last item, so a caller that still needs it copies it first.
void Take(ItemSlot& slot, uint8_t count)
{
    slot.m_count = static_cast<uint8_t>(slot.m_count - count);
    if (slot.m_count == 0) {
        slot.m_itemId = 0;
    }
}

}  // namespace

// No lock is needed yet, since nothing else can reach the object during construction.
CPlayerInterface::CPlayerInterface() { ResetLocked(); }

CPlayerInterface::~CPlayerInterface() = default;

// The role follows from the endpoint's type. Without an endpoint the cast gives null and the
// player acts as a host does; where this answers true, m_network is not null and can be used
// unchecked.
bool CPlayerInterface::IsClientLocked() const { return dynamic_cast<Network::CVoskClient*>(m_network) != nullptr; }

// The storage and terminal get the block store found through m_world at this moment, and SetWorld
// does not pass a later one on. So SetWorld comes first, or they are handed a null store.
void CPlayerInterface::SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork)
{
    std::unique_lock lock(m_lock);
    m_playerId = playerId;
    m_local = local ? 1 : 0;
    m_network = pNetwork;
    Physics::CPhysicalWorld* pStore = m_world != nullptr ? m_world->m_blockStore : nullptr;
    m_storage.SetOwner(playerId, local, pNetwork, pStore);
    m_terminal.SetOwner(playerId, local, pNetwork, pStore);
    std::scoped_lock crafting(m_crafting.m_mutex);
    const CCraftingList* pList = GetCraftingList();
    m_crafting.m_handTree = pList != nullptr ? &pList->m_handTree : nullptr;
    m_crafting.m_offeredTree = m_crafting.m_handTree;
}

void CPlayerInterface::SetWorld(const PawnWorld* pWorld)
{
    std::unique_lock lock(m_lock);
    m_world = pWorld;
}

void CPlayerInterface::ResetLocked()
{
    m_slots = PawnItemSlots{};
    m_slots.m_selected = kStartSlot;
    m_slots.m_bar[kStartSlot] = ItemSlot{1, kTerminalId};
    m_held = ContainerClick{};
    m_changed = 1;
    m_selectionTimer = 0.0f;
    // Equal to the selected slot, so SendSelectionLocked stays quiet until the player picks
    // another one.
    m_lastSelectionSent = kStartSlot;
}

void CPlayerInterface::Reset()
{
    std::unique_lock lock(m_lock);
    ResetLocked();
    m_storage.Reset();
    m_terminal.Reset();
    std::scoped_lock crafting(m_crafting.m_mutex);
    // Only the offer is undone; the hand tree stays as SetOwner found it.
    m_crafting.m_offeredTree = m_crafting.m_handTree;
    m_crafting.m_walkDone = 0;
}

void CPlayerInterface::SetDropPoint(const Math::Vector4& point)
{
    std::unique_lock lock(m_lock);
    m_dropPoint = point;
    m_hasDropPoint = 1;
}

Math::Vector4 CPlayerInterface::DropPoint() const
{
    std::shared_lock lock(m_lock);
    return m_dropPoint;
}

ContainerClick CPlayerInterface::Held() const
{
    std::shared_lock lock(m_lock);
    return m_held;
}

// Moves the stack out: the hand is empty afterwards and the caller's copy is the only one. Where
// the stack was picked up is not returned, which is why RestoreHeld has to name an origin of its
// own.
ItemSlot CPlayerInterface::TakeHeld()
{
    std::unique_lock lock(m_lock);
    const ItemSlot held = IsEmpty({m_held.m_count, m_held.m_itemId}) ? ItemSlot{}
                                                                       : ItemSlot{m_held.m_count, m_held.m_itemId};
    m_held = ContainerClick{};
    m_changed = 1;
    return held;
}

void CPlayerInterface::RestoreHeld(const ItemSlot& held)
{
    std::unique_lock lock(m_lock);
    if (IsEmpty(held)) {
        return;
    }
    if (m_held.m_itemId != 0) {
        // The hand was filled meanwhile: the old stack goes where it fits, else where it can be dropped.
        ReturnHeldLocked();
    }
    if (m_held.m_itemId == 0) {
        // The origin is no longer known, so bar slot 0 stands in for it. ReturnHeldLocked tries
        // that slot first and then any other with room.
        m_held = ContainerClick{kContainerItemBar, 0, held.m_count, held.m_itemId};
    }
    m_changed = 1;
}

void CPlayerInterface::ReturnHeldOnLeave(const Math::Vector4& point)
{
    std::unique_lock lock(m_lock);
    if (m_held.m_itemId == 0) {
        return;
    }
    // Where the player was last seen; a drop point given long ago may lie in a chunk that is gone.
    m_dropPoint = point;
    // The point has to be in place before the return, because PlaceLeftoverLocked drops at
    // m_dropPoint whatever finds no room.
    m_hasDropPoint = 1;
    ReturnHeldLocked();
}

void CPlayerInterface::SendPendingSelection()
{
    std::unique_lock lock(m_lock);
    SendSelectionLocked();
}

// Notes the slot the host already has without sending anything. SendSelectionLocked then sends
// only if the selection differs from it, and on a client AddItems fills from it by default.
void CPlayerInterface::SetHostSelection(uint8_t slot)
{
    std::unique_lock lock(m_lock);
    m_lastSelectionSent = slot;
}

void CPlayerInterface::ViewStorage(const Math::VectorInt3& chunk, uint16_t cell)
{
    m_storage.SetTarget(StorageTarget{chunk, cell});
}

// Clearing the flag keeps the tree through one UpdateCrafting outside the inventory. That update
// sets the flag again, so without a new offer the one after it goes back to the hand tree.
void CPlayerInterface::OfferCraftingTree(const CCraftingList::Tree* pTree)
{
    std::scoped_lock lock(m_crafting.m_mutex);
    m_crafting.m_offeredTree = pTree;
    m_crafting.m_resetPending = 0;
}

// Adding and removing

uint8_t CPlayerInterface::AddItems(uint32_t itemId, uint8_t count, uint8_t& firstBarSlot)
{
    std::unique_lock lock(m_lock);
    m_changed = 1;
    // An out-of-range slot asks this method to choose, and the choice is written back for the
    // caller. A client takes the selection it last sent, not its current one: with 1 sent and 2
    // selected but still unsent, filling starts at 1, the slot the host was told of.
    if (firstBarSlot >= kItemBarSlotCount) {
        firstBarSlot = IsClientLocked() ? m_lastSelectionSent : m_slots.m_selected;
    }
    return static_cast<uint8_t>(AddItemsFrom(firstBarSlot, itemId, count));
}

void CPlayerInterface::AddCredit()
{
    std::unique_lock lock(m_lock);
    ++m_slots.m_credits;
}

uint32_t CPlayerInterface::AddItemsLocked(uint32_t itemId, uint32_t count)
{
    return AddItemsFrom(m_slots.m_selected, itemId, count);
}

// Fills in two passes over the bar and then the grid: first the part stacks of the same item, then
// empty slots, so no new stack is begun while an old one has room. Returns what did not fit, which
// is the full count for id 0. With 5 to add, a stack two short of kStackLimit takes 2, and the
// other 3 go on to the next part stack or an empty slot.
uint32_t CPlayerInterface::AddItemsFrom(uint8_t firstBarSlot, uint32_t itemId, uint32_t count)
{
    if (itemId == 0) {
        return count;
    }
    const auto id = static_cast<int32_t>(itemId);
    // The remainder keeps the start inside the bar whatever slot was passed. The walk runs from
    // there to the bar's end and wraps round to slot 0.
    const uint8_t first = firstBarSlot % kItemBarSlotCount;
    // The walk reads count by reference, and the rules below lower it, so it ends as soon as
    // everything is placed.
    const auto visit = [&](const auto& fn) {
        for (uint32_t i = 0; i < kItemBarSlotCount && count != 0; ++i) {
            fn(m_slots.m_bar[(first + i) % kItemBarSlotCount]);
        }
        for (ItemSlot& slot : m_slots.m_grid) {
            if (count == 0) {
                break;
            }
            fn(slot);
        }
    };
    visit([&](ItemSlot& slot) {
        if (slot.m_count != 0 && slot.m_itemId == id && slot.m_count < kStackLimit) {
            const uint32_t moved = std::min<uint32_t>(count, kStackLimit - slot.m_count);
            slot.m_count = static_cast<uint8_t>(slot.m_count + moved);
            count -= moved;
        }
    });
    visit([&](ItemSlot& slot) {
        if (IsEmpty(slot)) {
            const uint32_t moved = std::min<uint32_t>(count, kStackLimit);
            slot = ItemSlot{static_cast<uint8_t>(moved), id};
            count -= moved;
        }
    });
    return count;
}

// Takes from the selected bar slot onward, wrapping round the bar, then from the grid, and returns
// what was not found. It takes what there is: asked for 5 with 3 present, it removes 3 and returns
// 2. A caller that wants all or nothing asks CountItem first.
uint32_t CPlayerInterface::RemoveItems(uint32_t itemId, uint32_t count)
{
    const auto id = static_cast<int32_t>(itemId);
    const uint8_t first = m_slots.m_selected % kItemBarSlotCount;
    const auto take = [&](ItemSlot& slot) {
        if (count != 0 && slot.m_count != 0 && slot.m_itemId == id) {
            const auto moved = static_cast<uint8_t>(std::min<uint32_t>(count, slot.m_count));
            Take(slot, moved);
            count -= moved;
        }
    };
    for (uint32_t i = 0; i < kItemBarSlotCount; ++i) {
        take(m_slots.m_bar[(first + i) % kItemBarSlotCount]);
    }
    std::for_each(m_slots.m_grid.begin(), m_slots.m_grid.end(), take);
    return count;
}

// The hand is not counted: a stack picked up with a click is out of reach for RemoveItems too.
uint32_t CPlayerInterface::CountItem(uint32_t itemId) const
{
    const auto id = static_cast<int32_t>(itemId);
    uint32_t total = 0;
    const auto add = [&](const ItemSlot& slot) {
        if (slot.m_itemId == id) {
            total += slot.m_count;
        }
    };
    std::for_each(m_slots.m_bar.begin(), m_slots.m_bar.end(), add);
    std::for_each(m_slots.m_grid.begin(), m_slots.m_grid.end(), add);
    return total;
}

bool CPlayerInterface::ConsumeFromBarSlot(uint8_t slot, int32_t itemId, uint8_t count)
{
    std::unique_lock lock(m_lock);
    m_changed = 1;
    if (slot >= kItemBarSlotCount || count == 0 || itemId == 0) {
        return false;
    }
    ItemSlot& held = m_slots.m_bar[slot];
    // The named slot pays if it can cover the whole count. If it holds 2 of 3 and the grid 4 more,
    // the total of 6 is enough, and RemoveItems takes the 3 in its own order, starting at the
    // selected slot.
    if (held.m_itemId == itemId && held.m_count >= count) {
        Take(held, count);
        return true;
    }
    // Nothing is taken unless all of it is there.
    if (CountItem(static_cast<uint32_t>(itemId)) < count) {
        return false;
    }
    RemoveItems(static_cast<uint32_t>(itemId), count);
    return true;
}

bool CPlayerInterface::ReturnOneToBarSlot(uint8_t slot, int32_t itemId)
{
    std::unique_lock lock(m_lock);
    m_changed = 1;
    if (itemId == 0) {
        return false;
    }
    if (slot < kItemBarSlotCount) {
        // A refused placement that took the slot's last item gives it back there, where the other copy of these
        // items (which never took it, or gives it back the same way) holds it.
        ItemSlot& to = m_slots.m_bar[slot];
        if (IsEmpty(to) || (to.m_itemId == itemId && to.m_count < kStackLimit)) {
            to = ItemSlot{static_cast<uint8_t>((IsEmpty(to) ? 0 : to.m_count) + 1), itemId};
            return true;
        }
    }
    // The result tells whether the item went back into the containers. It is false for one without
    // room, even when that one is then dropped into the world.
    if (AddItemsLocked(static_cast<uint32_t>(itemId), 1) == 0) {
        return true;
    }
    PlaceLeftoverLocked(itemId, 1);
    return false;
}

// Drops into the world

bool CPlayerInterface::CanDropAtLocked(const Math::Vector4& point) const
{
    Physics::CPhysicalWorld* pStore = m_world != nullptr ? m_world->m_blockStore : nullptr;
    const Physics::BlockPosition at = Physics::ToBlockPosition(point.x, point.y, point.z);
    if (pStore == nullptr || !at.valid) {
        return false;
    }
    // Stays false if the callback does not run, so a chunk that is not visited counts as not
    // loaded.
    bool loaded = false;
    pStore->VisitChunk(at.key, [&](Physics::CPhysicsChunk& chunk) {
        loaded = chunk.m_state.load() != Physics::kStateNotLoaded;
    });
    return loaded;
}

// Creates the drop first and announces it to the others only once it exists. On false nothing was
// announced, and the caller must leave its items where they are; without an endpoint the drop is
// made and no message is sent.
bool CPlayerInterface::SpawnDropLocked(int32_t itemId, uint8_t count, const Math::Vector4& point, int32_t playerId)
{
    Physics::CPhysicalWorld* pStore = m_world != nullptr ? m_world->m_blockStore : nullptr;
    if (pStore == nullptr || itemId == 0 || count == 0) {
        return false;
    }
    const float at[3] = {point.x, point.y, point.z};
    Multiverse::ItemDropPacket drop;
    if (!pStore->SpawnItemDrop(at, itemId, count, drop.m_drop, drop.m_chunk)) {
        return false;
    }
    drop.m_playerId = playerId;
    if (m_network != nullptr) {
        m_network->Send(Network::kMsgItemDrop, &drop, Network::kSendAll, -1);
    }
    return true;
}

// Returns how many items the caller still has to keep: 0 once they are dropped, the full count
// when the drop failed. The count must fit a byte, which holds for the callers here, as they pass
// at most one stack.
uint8_t CPlayerInterface::PlaceLeftoverLocked(int32_t itemId, uint32_t count)
{
    // A client's leftover is the host's to drop; its own copy lets it go.
    if (count == 0 || IsClientLocked()) {
        return 0;
    }
    return SpawnDropLocked(itemId, static_cast<uint8_t>(count), m_dropPoint, m_playerId) ? 0 : static_cast<uint8_t>(count);
}

void CPlayerInterface::DropSelected(int32_t playerId)
{
    std::unique_lock lock(m_lock);
    const uint8_t selected = m_slots.m_selected;
    if (selected >= kItemBarSlotCount) {
        return;
    }
    ItemSlot& slot = m_slots.m_bar[selected];
    if (IsEmpty(slot) || slot.m_itemId == kTerminalId) {
        return;
    }
    // Copied before Take, which clears the slot's id when the last item goes.
    const int32_t itemId = slot.m_itemId;
    if (IsClientLocked()) {
        // The client cannot see whether the host's drop succeeds, so it checks its own world
        // before it gives the item up.
        if (!CanDropAtLocked(m_dropPoint)) {
            return;
        }
        Take(slot, 1);
        m_changed = 1;
        // A selection still waiting for its timer goes out ahead of the request, so the host hears
        // of the two in the order they happened.
        SendSelectionLocked();
        PlayerDropSelectedPacket request;
        request.m_slot = selected;
        request.m_count = 1;
        request.m_itemId = itemId;
        request.m_dropPoint = {m_dropPoint.x, m_dropPoint.y, m_dropPoint.z};
        m_network->Send(Network::kMsgDropSelected, &request, Network::kSendAll, -1);
        return;
    }
    // Spawned before it is taken, so a failed drop costs the player nothing.
    if (SpawnDropLocked(itemId, 1, m_dropPoint, playerId)) {
        Take(slot, 1);
        m_changed = 1;
    }
}

bool CPlayerInterface::DropFromBarSlot(uint8_t slot, int32_t itemId, uint8_t count, const Math::Vector4& point)
{
    std::unique_lock lock(m_lock);
    // The whole count must be present in bar and grid before the drop is made. Otherwise
    // RemoveItems could run short afterwards, and the world would gain items the player never had.
    if (slot >= kItemBarSlotCount || itemId == 0 || count == 0 ||
        CountItem(static_cast<uint32_t>(itemId)) < count) {
        return false;
    }
    // The drop exists before anything leaves the containers.
    if (!SpawnDropLocked(itemId, count, point, m_playerId)) {
        return false;
    }
    m_changed = 1;
    ItemSlot& from = m_slots.m_bar[slot];
    if (from.m_itemId == itemId && from.m_count >= count) {
        Take(from, count);
    } else {
        RemoveItems(static_cast<uint32_t>(itemId), count);
    }
    return true;
}

// Drops the full count or nothing, and returns the number dropped. A client only sends the request
// and lowers its own hand without waiting for an answer; elsewhere the hand is lowered only after
// the drop exists.
uint8_t CPlayerInterface::DropHeldIntoWorldLocked(uint8_t count)
{
    if (m_held.m_itemId == 0 || m_held.m_count < count || count == 0) {
        return 0;
    }
    if (IsClientLocked()) {
        if (!CanDropAtLocked(m_dropPoint)) {
            return 0;
        }
        PlayerDropHeldPacket request;
        request.m_count = count;
        request.m_itemId = m_held.m_itemId;
        request.m_dropPoint = {m_dropPoint.x, m_dropPoint.y, m_dropPoint.z};
        m_network->Send(Network::kMsgDropHeld, &request, Network::kSendAll, -1);
    } else if (!SpawnDropLocked(m_held.m_itemId, count, m_dropPoint, m_playerId)) {
        return 0;
    }
    m_held.m_count = static_cast<uint8_t>(m_held.m_count - count);
    if (m_held.m_count == 0) {
        m_held = ContainerClick{};
    }
    m_changed = 1;
    return count;
}

bool CPlayerInterface::DropHeldAt(int32_t itemId, uint8_t count, const Math::Vector4& point)
{
    std::unique_lock lock(m_lock);
    // The caller's idea of the hand must match the real one. A mismatch is refused before the drop
    // point is touched; after this check the new point stays, even if the drop itself fails.
    if (itemId == 0 || itemId != m_held.m_itemId) {
        return false;
    }
    m_dropPoint = point;
    m_hasDropPoint = 1;
    return DropHeldIntoWorldLocked(count) != 0;
}

// Only the local selection moves here, and a slot past the bar is ignored. A client tells the host
// later, through Update or ahead of a message that depends on it.
void CPlayerInterface::SelectSlot(uint8_t slot)
{
    std::unique_lock lock(m_lock);
    if (slot < kItemBarSlotCount) {
        m_slots.m_selected = slot;
    }
}

// Clicks

ItemSlot* CPlayerInterface::SlotLocked(int32_t kind, uint32_t slot)
{
    // The pointer leads straight into m_slots, so it is good only while m_lock is held. Other
    // container kinds and slots out of range give null.
    if (kind == kContainerItemBar && slot < kItemBarSlotCount) {
        return &m_slots.m_bar[slot];
    }
    if (kind == kContainerInventory && slot < kGridSlotCount) {
        return &m_slots.m_grid[slot];
    }
    return nullptr;
}

// Runs the rule only if the slot still holds what the click showed: a click that saw 5 of an item
// is refused when 4 are left. The rule works on a copy that is stored only when it answers true.
// It may change the hand as well, so a rule must leave m_held alone whenever it answers false, as
// ApplyPrimary and ApplySecondary do.
template <typename Rule>
bool CPlayerInterface::ApplyToClickedSlot(const ContainerClick& click, Rule&& rule)
{
    const ItemSlot shown = ShownSlot(click);
    if (click.m_containerKind == kContainerStorage) {
        // A Terminal never goes into a storage: a broken storage scatters only what can lie in the world.
        if (m_held.m_itemId == kTerminalId) {
            return false;
        }
        return m_storage.EditSlot(click.m_slot, shown, rule);
    }
    ItemSlot* pSlot = SlotLocked(click.m_containerKind, click.m_slot);
    if (pSlot == nullptr) {
        return false;
    }
    // Brought to the same form as ShownSlot, so that an empty slot matches an empty click whatever
    // id either one carries.
    const ItemSlot actual = IsEmpty(*pSlot) ? ItemSlot{} : *pSlot;
    if (actual != shown) {
        return false;
    }
    ItemSlot edited = actual;
    if (!rule(edited)) {
        return false;
    }
    *pSlot = edited.m_count == 0 ? ItemSlot{} : edited;
    return true;
}

bool CPlayerInterface::ApplyPrimary(ItemSlot& slot, const ContainerClick& click)
{
    if (m_held.m_itemId != 0) {
        if (!IsEmpty(slot) && slot.m_itemId == m_held.m_itemId) {
            // Tops the slot up and leaves the rest in the hand: a slot two short of kStackLimit
            // clicked with 5 becomes full and the hand keeps 3. On a full slot the numbers stay as
            // they were, yet the click still counts as applied.
            const uint32_t total = slot.m_count + m_held.m_count;
            slot.m_count = static_cast<uint8_t>(std::min<uint32_t>(total, kStackLimit));
            m_held.m_count = static_cast<uint8_t>(total - slot.m_count);
            if (m_held.m_count == 0) {
                m_held = ContainerClick{};
            }
            return true;
        }
        // Swap: the slot takes the hand, the hand the slot (empty for an empty slot).
        const ItemSlot fromHand{m_held.m_count, m_held.m_itemId};
        // The click equals the slot's contents by now, and it also names the slot, so the hand
        // remembers where ReturnHeldLocked should put the stack back.
        m_held = IsEmpty(slot) ? ContainerClick{} : click;
        slot = fromHand;
        return true;
    }
    // An empty hand cannot lift a Terminal. The swap above has no such check, so the hand can
    // still come to hold one.
    if (IsEmpty(slot) || slot.m_itemId == kTerminalId) {
        return false;
    }
    m_held = click;
    slot = ItemSlot{};
    return true;
}

bool CPlayerInterface::ApplySecondary(ItemSlot& slot, const ContainerClick& click)
{
    if (m_held.m_itemId != 0) {
        if (!IsEmpty(slot) && slot.m_itemId != m_held.m_itemId) {
            return false;
        }
        // A full slot takes nothing, but the click still counts as applied and is sent like any
        // other.
        if (slot.m_count < kStackLimit) {
            slot = ItemSlot{static_cast<uint8_t>(slot.m_count + 1), m_held.m_itemId};
            if (--m_held.m_count == 0) {
                m_held = ContainerClick{};
            }
        }
        return true;
    }
    if (IsEmpty(slot) || slot.m_itemId == kTerminalId || slot.m_count <= 1) {
        return false;
    }
    // Rounded down, so the larger part stays: of 5 the hand gets 2 and the slot keeps 3. A single
    // item was refused above, as its half would be 0 and the hand would hold an id without a
    // count.
    const auto half = static_cast<uint8_t>(slot.m_count / 2);
    Take(slot, half);
    m_held = ContainerClick{click.m_containerKind, click.m_slot, half, click.m_itemId};
    return true;
}

// Sends the click as the player saw it, with the slot's contents from before the change. These are
// the values ApplyToClickedSlot compares, so they must not be replaced with the result.
void CPlayerInterface::SendClickLocked(int32_t button, const ContainerClick& click)
{
    if (!IsClientLocked()) {
        return;
    }
    PlayerInvChangePacket change;
    change.m_button = button;
    change.m_containerKind = click.m_containerKind;
    change.m_slot = click.m_slot;
    change.m_count = click.m_count;
    change.m_itemId = click.m_itemId;
    m_network->Send(Network::kMsgInvChange, &change, Network::kSendAll, -1);
}

// Does nothing off a client or when the host was already told of this slot, so callers may put it
// before any message at no cost.
void CPlayerInterface::SendSelectionLocked()
{
    if (!IsClientLocked() || m_slots.m_selected == m_lastSelectionSent) {
        return;
    }
    PlayerItemBarSelectionPacket selection;
    selection.m_slot = m_slots.m_selected;
    m_network->Send(Network::kMsgItemBarSelection, &selection, Network::kSendAll, -1);
    m_lastSelectionSent = m_slots.m_selected;
}

void CPlayerInterface::SendReturnHeldLocked()
{
    if (!IsClientLocked()) {
        return;
    }
    // The return message carries no slot, and ReturnHeldLocked fills from the selected one. The
    // selection therefore goes first, or the host could put the stack somewhere else than the
    // client did.
    SendSelectionLocked();
    m_network->Send(Network::kMsgReturnHeld, nullptr, Network::kSendAll, -1);
}

uint8_t CPlayerInterface::OnPrimaryClick(const ContainerClick& click)
{
    std::unique_lock lock(m_lock);
    // A click on the world drops the whole hand. The 0 says only that no slot changed;
    // DropHeldIntoWorldLocked sends its own message, so no click is sent for it.
    if (m_held.m_itemId != 0 && click.m_containerKind == kContainerWorld) {
        DropHeldIntoWorldLocked(m_held.m_count);
        return 0;
    }
    if (!ApplyToClickedSlot(click, [&](ItemSlot& slot) { return ApplyPrimary(slot, click); })) {
        return 0;
    }
    m_changed = 1;
    SendClickLocked(kButtonPrimary, click);
    return 1;
}

uint8_t CPlayerInterface::OnSecondaryClick(const ContainerClick& click)
{
    std::unique_lock lock(m_lock);
    // Here a click on the world lets go of one item and keeps the rest in the hand.
    if (m_held.m_itemId != 0 && click.m_containerKind == kContainerWorld) {
        DropHeldIntoWorldLocked(1);
        return 0;
    }
    if (!ApplyToClickedSlot(click, [&](ItemSlot& slot) { return ApplySecondary(slot, click); })) {
        return 0;
    }
    m_changed = 1;
    SendClickLocked(kButtonSecondary, click);
    return 1;
}

// Crafting

bool CPlayerInterface::Craft(const ICraftingBlueprint& blueprint, bool wholeStack)
{
    std::unique_lock lock(m_lock);
    // The qualified name reaches the free function instead of calling this method again. A result
    // of 0 means nothing was crafted, so neither a request nor a change is noted.
    if (Actors::Craft(blueprint, wholeStack, *this, m_held) == 0) {
        return false;
    }
    if (IsClientLocked()) {
        // The selected slot decides where RemoveItems and AddItemsLocked begin, so the host needs
        // it before the request.
        SendSelectionLocked();
        PlayerCraftingReqPacket request;
        request.m_wholeStack = wholeStack ? 1 : 0;
        request.m_blueprint = blueprint.GetListIndex();
        m_network->Send(Network::kMsgCraftingReq, &request, Network::kSendAll, -1);
    }
    m_changed = 1;
    return true;
}

// Returning the held stack

void CPlayerInterface::ReturnHeldLocked()
{
    // The stack goes to the first place that takes it: the slot it came from, then any room in bar
    // and grid, then the world at the drop point. On a client the hand is empty afterwards,
    // because PlaceLeftoverLocked keeps nothing there.
    if (m_held.m_itemId == 0 || m_held.m_count == 0) {
        m_held = ContainerClick{};
        return;
    }
    m_changed = 1;
    const ContainerClick held = m_held;
    bool back = false;
    if (ItemSlot* pOrigin = SlotLocked(held.m_containerKind, held.m_slot)) {
        // The origin takes the stack only as a whole. If the sum would pass kStackLimit nothing is
        // put there, and AddItemsLocked below may split the stack over several slots.
        if ((IsEmpty(*pOrigin) || pOrigin->m_itemId == held.m_itemId) &&
            pOrigin->m_count + held.m_count <= kStackLimit) {
            *pOrigin = ItemSlot{static_cast<uint8_t>((IsEmpty(*pOrigin) ? 0 : pOrigin->m_count) + held.m_count),
                                held.m_itemId};
            back = true;
        }
    } else if (held.m_containerKind == kContainerStorage && held.m_itemId != kTerminalId) {
        // The flat slot number is split into row and column: slot kStorageColumns is row 1, column
        // 0.
        back = m_storage.PutIntoSlot(held.m_slot / kStorageColumns, held.m_slot % kStorageColumns, held.m_itemId,
                                     held.m_count);
    }
    m_held = ContainerClick{};
    if (back) {
        return;
    }
    const uint32_t left = AddItemsLocked(static_cast<uint32_t>(held.m_itemId), held.m_count);
    const uint8_t kept = PlaceLeftoverLocked(held.m_itemId, left);
    if (kept != 0) {
        // Neither room nor a place to drop it: the stack stays in the hand for the next return.
        m_held = held;
        m_held.m_count = kept;
    }
}

void CPlayerInterface::ReturnHeldItem()
{
    std::unique_lock lock(m_lock);
    ReturnHeldLocked();
}

void CPlayerInterface::CloseStorage()
{
    std::unique_lock lock(m_lock);
    // Has to happen before the storage closes, since a stack picked up there goes back through
    // m_storage.PutIntoSlot.
    if (m_held.m_itemId != 0) {
        ReturnHeldLocked();
        SendReturnHeldLocked();
    }
    m_storage.Close();
}

// Frame

void CPlayerInterface::UpdateCrafting(int32_t gameState)
{
    std::scoped_lock crafting(m_crafting.m_mutex);
    if (gameState != App::CGameState::kInventory) {
        // A construct block in view offers its tree again every frame; the first update without it returns the
        // hand tree.
        if (m_crafting.m_resetPending != 0) {
            m_crafting.m_offeredTree = m_crafting.m_handTree;
            m_crafting.m_walkDone = 0;
        }
        m_crafting.m_resetPending = 1;
        return;
    }
    // A change of items comes first: the totals are rebuilt, and the question of which tree to
    // show waits for the next update. This is the one place that clears m_changed, so a change
    // made while the inventory is closed is kept until it opens.
    if (m_changed != 0) {
        m_crafting.RebuildTotals(m_slots);
        m_crafting.m_dirty.store(1);
        m_changed = 0;
        return;
    }
    const bool offeredOther = m_crafting.m_offeredTree != m_crafting.m_handTree;
    // Dirty when another tree is offered and m_walkDone is 0, or when the hand tree is offered and
    // m_walkDone is set. In the other two cases nothing is left to do and the offer falls back to
    // the hand tree.
    const bool dirty = (m_crafting.m_walkDone != 0) != offeredOther;
    m_crafting.m_dirty.store(dirty ? 1 : 0);
    if (!dirty) {
        m_crafting.m_offeredTree = m_crafting.m_handTree;
    }
}

void CPlayerInterface::Update()
{
    std::unique_lock lock(m_lock);
    m_storage.Update();
    // A player who is not local has no screens here, so the crafting, the return of the hand and
    // the sending below are skipped.
    if (m_local == 0) {
        m_terminal.Update();
        return;
    }
    ApplyStateExit();
    const int32_t gameState = CurrentGameState();
    UpdateCrafting(gameState);
    if (gameState != App::CGameState::kInventory && gameState != App::CGameState::kStorage) {
        // Set on each update outside the two screens, so the first update with the inventory open
        // rebuilds the totals.
        m_changed = 1;
        // A stack can stay in the hand only while one of the two screens is open. The return runs
        // locally first and is then reported, so a client and its host both carry it out.
        if (m_held.m_itemId != 0) {
            ReturnHeldLocked();
            SendReturnHeldLocked();
        }
    }
    if (IsClientLocked()) {
        // A change of selection alone reaches the host at most once a second.
        m_selectionTimer += App::CFrameContext::Get().m_frameClock.m_delta;
        // Only a bare change of selection waits for this timer. Drops from the bar, crafting and
        // returns call SendSelectionLocked themselves.
        if (m_selectionTimer >= kSelectionSendInterval) {
            m_selectionTimer = 0.0f;
            SendSelectionLocked();
        }
    }
    m_terminal.Update();
}

}  // namespace Actors
