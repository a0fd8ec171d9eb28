/*
 * Keeps one player's link to a viewed storage block and applies slot edits to it. Slot reads and
 * edits first ask IsClientLocked which side they are on: a client works on m_contents, while the
 * host reaches the live slots through VisitContentsLocked. A message goes out through
 * SendEditLocked only after the change has succeeded, still under the same hold of m_lock.
 * SetOwner has to come first, since without a network the host path is taken and without a block
 * store that path finds nothing. The local view then needs SetTarget between updates or it
 * expires.
 */
#include "player/player_storage.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "blocks/item_id.h"
#include "network/packet.h"
#include "network/storage_records.h"
#include "network/vosk_client.h"
#include "player/pawn_game_state.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace Actors {

void CPlayerStorage::SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork,
                              Physics::CPhysicalWorld* pStore)
{
    std::unique_lock lock(m_lock);
    m_playerId = playerId;
    m_local = local ? 1 : 0;
    m_network = pNetwork;
    m_blockStore = pStore;
}

// The cast of a null m_network gives null, so a view without a network counts as the host. The
// caller holds m_lock.
bool CPlayerStorage::IsClientLocked() const { return dynamic_cast<Network::CVoskClient*>(m_network) != nullptr; }

void CPlayerStorage::MoveViewerLocked(const std::optional<StorageTarget>& from, const std::optional<StorageTarget>& to)
{
    // Equal targets return early, so the renewal of an unchanged target in every frame costs no
    // chunk visit. The store is visited once for each side because the two blocks may lie in
    // different chunks.
    if (IsClientLocked() || m_blockStore == nullptr || from == to) {
        return;
    }
    const auto id = static_cast<uint32_t>(m_playerId);
    if (from.has_value()) {
        m_blockStore->VisitChunk(from->m_chunk,
                                 [&](Physics::CPhysicsChunk& chunk) { chunk.RemoveStorageViewer(from->m_cell, id); });
    }
    if (to.has_value()) {
        m_blockStore->VisitChunk(to->m_chunk,
                                 [&](Physics::CPhysicsChunk& chunk) { chunk.AddStorageViewer(to->m_cell, id); });
    }
}

void CPlayerStorage::SetTarget(std::optional<StorageTarget> target)
{
    std::unique_lock lock(m_lock);
    MoveViewerLocked(m_target, target);
    m_target = target;
    // Zero means renewed. It is set even when the target is the same, because this is what keeps
    // the target through the next Update.
    m_renewed = 0;
}

std::optional<StorageTarget> CPlayerStorage::Target() const
{
    std::shared_lock lock(m_lock);
    return m_target;
}

void CPlayerStorage::Update()
{
    std::unique_lock lock(m_lock);
    if (m_local == 0) {
        return;
    }
    // The flag works over two updates: the first after a SetTarget finds 0 and raises it to 1, the
    // second finds 1 and drops the target unless SetTarget ran in between.
    if (m_renewed != 0 && m_target.has_value()) {
        MoveViewerLocked(m_target, std::nullopt);
        m_target.reset();
    }
    m_renewed = 1;
}

void CPlayerStorage::Reset()
{
    std::unique_lock lock(m_lock);
    // The viewer entry has to go before m_target is cleared, as the target is the only record of
    // where the player is registered. The owner, network and store stay set.
    MoveViewerLocked(m_target, std::nullopt);
    m_target.reset();
    m_renewed = 0;
    m_contents = BlockStorageData{};
}

bool CPlayerStorage::Open()
{
    std::unique_lock lock(m_lock);
    if (!m_target.has_value()) {
        return false;
    }
    if (IsClientLocked()) {
        StorageOpenPacket open;
        open.m_chunk = m_target->m_chunk;
        open.m_cell = m_target->m_cell;
        m_network->Send(Network::kMsgStorageOpen, &open, Network::kSendAll, -1);
        return true;
    }
    // The old side is given as none on purpose. Close removes the viewer but keeps m_target, so
    // opening the same block again must add the player even though the target has not changed.
    MoveViewerLocked(std::nullopt, m_target);
    return true;
}

void CPlayerStorage::Close()
{
    std::unique_lock lock(m_lock);
    if (IsClientLocked()) {
        if (m_target.has_value()) {
            StorageClosePacket close;
            close.m_chunk = m_target->m_chunk;
            close.m_cell = m_target->m_cell;
            m_network->Send(Network::kMsgStorageClose, &close, Network::kSendAll, -1);
        }
        m_contents = BlockStorageData{};
        return;
    }
    // Only the viewer entry goes; the target stays until it expires, changes or is reset.
    MoveViewerLocked(m_target, std::nullopt);
}

void CPlayerStorage::ClearView()
{
    {
        std::unique_lock lock(m_lock);
        if (IsClientLocked()) {
            m_contents = BlockStorageData{};
        }
    }
    // The inner block has released m_lock by now, so whatever the state request locks is not taken
    // inside it.
    RequestStateExit(App::CGameState::kStorage);
}

void CPlayerStorage::SetContents(const BlockStorageData& contents)
{
    std::unique_lock lock(m_lock);
    m_contents = contents;
}

BlockStorageData CPlayerStorage::Contents() const
{
    std::shared_lock lock(m_lock);
    return m_contents;
}

// Hands fn the live slots, not a copy, and runs it before returning. False means that fn never
// ran: no target, no store, an unloaded chunk, or a cell without storage. Callers therefore preset
// their results to the failure value.
template <typename Fn>
bool CPlayerStorage::VisitContentsLocked(Fn&& fn) const
{
    if (!m_target.has_value() || m_blockStore == nullptr) {
        return false;
    }
    bool found = false;
    const uint16_t cell = m_target->m_cell;
    m_blockStore->VisitChunk(m_target->m_chunk, [&](Physics::CPhysicsChunk& chunk) {
        found = chunk.m_storages.Visit(cell, [&](BlockStorageData& contents) { fn(contents); });
    });
    return found;
}

void CPlayerStorage::SendEditLocked(uint32_t type, uint32_t row, uint32_t column, int32_t itemId, uint8_t count)
{
    if (m_network == nullptr || !m_target.has_value()) {
        return;
    }
    StorageModPacket edit;
    edit.m_chunk = m_target->m_chunk;
    edit.m_cell = m_target->m_cell;
    edit.m_row = static_cast<uint8_t>(row);
    edit.m_column = static_cast<uint8_t>(column);
    edit.m_itemId = itemId;
    edit.m_count = count;
    if (IsClientLocked()) {
        m_network->Send(type, &edit, Network::kSendAll, -1);
        return;
    }
    // Every viewer but the one who made the edit, who has it already.
    std::vector<uint32_t> viewers;
    // The ids are copied out first and the messages sent after the visit, so no chunk or store
    // lock is held while sending. If the chunk has gone, the list stays empty and nothing is sent.
    if (m_blockStore != nullptr) {
        m_blockStore->VisitChunk(m_target->m_chunk, [&](Physics::CPhysicsChunk& chunk) {
            chunk.m_storageViewers.Visit(m_target->m_cell, [&](const Physics::PlayerSet& set) {
                viewers.assign(set.begin(), set.end());
            });
        });
    }
    for (uint32_t viewer : viewers) {
        if (viewer != static_cast<uint32_t>(m_playerId)) {
            m_network->Send(type, &edit, Network::kSendTarget, static_cast<int32_t>(viewer));
        }
    }
}

bool CPlayerStorage::TakeFromSlot(uint32_t row, uint32_t column, uint8_t count)
{
    std::unique_lock lock(m_lock);
    if (!BlockStorageData::IsValidSlot(row, column)) {
        return false;
    }
    bool taken = false;
    if (IsClientLocked()) {
        // A client's view of another player's pawn has no say here: only the local pawn may change
        // the copy, and only while it has a target.
        taken = m_local != 0 && m_target.has_value() && m_contents.TakeExactly(row, column, count);
    } else {
        VisitContentsLocked([&](BlockStorageData& contents) { taken = contents.TakeExactly(row, column, count); });
    }
    if (taken) {
        // A take carries item id 0; the slot and the count are enough to describe it.
        SendEditLocked(Network::kMsgStorageTake, row, column, 0, count);
    }
    return taken;
}

bool CPlayerStorage::PutIntoSlot(uint32_t row, uint32_t column, int32_t itemId, uint8_t count)
{
    std::unique_lock lock(m_lock);
    // Item 0 stands for an empty slot, so it cannot be put, and a put of nothing is refused before
    // it can cause a message.
    if (!BlockStorageData::IsValidSlot(row, column) || itemId == 0 || count == 0) {
        return false;
    }
    bool put = false;
    if (IsClientLocked()) {
        put = m_local != 0 && m_target.has_value() && m_contents.PutExactly(row, column, itemId, count);
    } else {
        VisitContentsLocked([&](BlockStorageData& contents) { put = contents.PutExactly(row, column, itemId, count); });
    }
    if (put) {
        SendEditLocked(Network::kMsgStoragePut, row, column, itemId, count);
    }
    return put;
}

namespace {

// Adds to a slot that is empty or holds the item; answers the overflow (everything for a slot of another item).
uint8_t AddClamped(BlockStorageData& contents, uint32_t row, uint32_t column, int32_t itemId, uint8_t count)
{
    InvSlot slot;
    if (!contents.ReadSlot(row, column, slot) || (slot.m_count != 0 && slot.m_itemId != itemId)) {
        return count;
    }
    // Starts at the full count, so that a put which leaves overflow unwritten reads as nothing
    // added.
    uint8_t overflow = count;
    contents.PutClamped(row, column, itemId, count, overflow);
    return overflow;
}

}  // namespace

uint8_t CPlayerStorage::AddToSlot(uint32_t row, uint32_t column, int32_t itemId, uint8_t count, bool send)
{
    std::unique_lock lock(m_lock);
    if (!BlockStorageData::IsValidSlot(row, column) || itemId == 0) {
        return count;
    }
    uint8_t overflow = count;
    if (IsClientLocked()) {
        if (m_local != 0) {
            overflow = AddClamped(m_contents, row, column, itemId, count);
        }
    } else {
        VisitContentsLocked(
            [&](BlockStorageData& contents) { overflow = AddClamped(contents, row, column, itemId, count); });
    }
    // Only the part that fitted is sent. With count 10 and an overflow of 3, the message says 7;
    // with an overflow of 10 nothing changed and no message goes out.
    if (send && overflow < count) {
        SendEditLocked(Network::kMsgStoragePut, row, column, itemId, static_cast<uint8_t>(count - overflow));
    }
    return overflow;
}

uint8_t CPlayerStorage::RemoveFromSlot(uint32_t row, uint32_t column, uint8_t count)
{
    std::unique_lock lock(m_lock);
    // Starts at the full count, so a bad slot, a missing block or a pawn that is not local answers
    // that everything was lacking.
    uint8_t missing = count;
    if (!BlockStorageData::IsValidSlot(row, column)) {
        return missing;
    }
    if (IsClientLocked()) {
        if (m_local != 0) {
            m_contents.TakeUpTo(row, column, count, missing);
        }
    } else {
        VisitContentsLocked([&](BlockStorageData& contents) { contents.TakeUpTo(row, column, count, missing); });
    }
    return missing;
}

bool CPlayerStorage::ReadSlot(uint32_t slot, ItemSlot& out) const
{
    std::shared_lock lock(m_lock);
    if (slot >= kStorageSlots || !m_target.has_value()) {
        return false;
    }
    InvSlot value;
    if (IsClientLocked()) {
        value = m_contents.GetSlot(slot);
    } else if (!VisitContentsLocked([&](BlockStorageData& contents) { value = contents.GetSlot(slot); })) {
        return false;
    }
    out = ItemSlot{value.m_count, value.m_itemId};
    return true;
}

// The callback runs with m_lock held, and on the host inside the chunk visit as well, so it must
// not call back into this view: the mutex is not recursive. It works on a copy of the slot, and
// the stored slot changes only once all checks have passed.
bool CPlayerStorage::EditSlot(uint32_t slot, const ItemSlot& expected, const std::function<bool(ItemSlot&)>& edit)
{
    std::unique_lock lock(m_lock);
    if (slot >= kStorageSlots || !m_target.has_value()) {
        return false;
    }
    ItemSlot before;
    ItemSlot after;
    bool applied = false;
    const auto run = [&](BlockStorageData& contents) {
        const InvSlot stored = contents.GetSlot(slot);
        // An empty slot compares as item 0, whatever id is still stored in it.
        before = ItemSlot{stored.m_count, stored.m_count != 0 ? stored.m_itemId : 0};
        if (before != expected) {
            return;
        }
        after = before;
        // A refusal or a count above the stack limit leaves the slot as it was, and EditSlot
        // answers false.
        if (!edit(after) || after.m_count > kStackLimit) {
            return;
        }
        if (after.m_count == 0) {
            after.m_itemId = 0;
        }
        contents.SetSlot(slot, InvSlot{after.m_count, after.m_itemId});
        applied = true;
    };
    if (IsClientLocked()) {
        if (m_local != 0) {
            run(m_contents);
        }
    } else {
        VisitContentsLocked(run);
    }
    if (!applied) {
        return false;
    }
    const uint32_t row = slot / kStorageColumns;
    const uint32_t column = slot % kStorageColumns;
    // A slot that was empty or becomes empty counts as the same item, so one message is enough.
    // Going from 10 to 4 of an item sends a take of 6, and filling an empty slot with 8 sends a
    // put of 8.
    const bool sameItem = before.m_itemId == after.m_itemId || before.m_itemId == 0 || after.m_itemId == 0;
    // For a swap from 5 of one item to 3 of another, this sends a take of 5 and the next step a
    // put of 3. The take goes first because AddToSlot turns down a slot that still holds a
    // different item.
    if (!sameItem || after.m_count < before.m_count) {
        const auto taken = static_cast<uint8_t>(sameItem ? before.m_count - after.m_count : before.m_count);
        SendEditLocked(Network::kMsgStorageTake, row, column, 0, taken);
    }
    if (!sameItem || after.m_count > before.m_count) {
        const auto put = static_cast<uint8_t>(sameItem ? after.m_count - before.m_count : after.m_count);
        SendEditLocked(Network::kMsgStoragePut, row, column, after.m_itemId, put);
    }
    return true;
}

}  // namespace Actors
