#pragma once
// One player's view of the storage block it looks into: which block (its chunk key and cell), a copy of the block's
// slots for a client to show and edit, and the slot edits the inventory clicks make. The host owns the contents
// (the physics chunk keeps them) and edits them in place for every pawn it runs, its own and its joined players';
// a client edits its copy at once and tells the host.
//
// The view keeps the chunk's key, never the chunk: every host edit reaches the chunk through the block store, so a
// chunk that unloads while viewed is simply not found.
//
// Threads: the main thread (look-at renewals, clicks and updates of the local pawn) and the network thread
// (messages 52 to 55 and the host's repeat of a joined player's clicks). m_lock guards every field. Lock order: the
// interface lock, then m_lock, then the block store's map lock and the chunk's storage maps; SetTarget is never
// called from inside a visit of the block store.

#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>

#include "core/math_types.h"
#include "core/object.h"
#include "player/pawn_parts.h"
#include "world/chunk_stores.h"

namespace Network {
class CVoskNetwork;
}

namespace Physics {
class CPhysicalWorld;
class CPhysicsChunk;
}  // namespace Physics

namespace Actors {

// A storage block: the key of its chunk column and its cell in that column.
struct StorageTarget {
    Math::VectorInt3 m_chunk;
    uint16_t m_cell = 0;
    friend bool operator==(const StorageTarget&, const StorageTarget&) = default;
};

class CPlayerStorage : public IObject {
public:
    ~CPlayerStorage() override = default;

    // Copied from the interface when the pawn registers; the block store the host's edits go through.
    void SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork, Physics::CPhysicalWorld* pStore);

    // The viewed block (none with nullopt). On the host a change of block moves the player from the viewers of
    // the old block to those of the new one.
    void SetTarget(std::optional<StorageTarget> target);
    std::optional<StorageTarget> Target() const;
    // The target lives while something renews it every frame: an update that finds it unrenewed clears it. Only the
    // local pawn's view follows the aim; the host keeps a joined player's target from its open to its close.
    void Update() override;
    // No target; on the host the viewer registration goes with it.
    void Reset() override;

    // The storage screen opens on the viewed block: a client asks the host for its contents (message 52), the host's
    // own player registers as its viewer. False without a target.
    bool Open();
    // The storage screen closed here: a client tells the host (message 53) and empties its copy; the host leaves
    // the viewers.
    void Close();
    // The storage was closed from outside: a client empties its copy; the storage screen, when open, closes.
    void ClearView();
    // A client's copy of the viewed block's slots (message 52).
    void SetContents(const BlockStorageData& contents);
    BlockStorageData Contents() const;

    // Slot edits. On a client they act on the copy (local pawn only), on the host on the block itself; a success
    // goes to the host (a client) or to every other viewer (the host) as message 54 or 55.
    bool TakeFromSlot(uint32_t row, uint32_t column, uint8_t count);
    bool PutIntoSlot(uint32_t row, uint32_t column, int32_t itemId, uint8_t count);
    // Tops the slot up with items it already holds (an empty slot takes them too) and answers what did not fit;
    // a slot holding another item takes nothing.
    uint8_t AddToSlot(uint32_t row, uint32_t column, int32_t itemId, uint8_t count, bool send);
    // Takes up to count and answers what the slot lacked; sends nothing (a client's share of message 54).
    uint8_t RemoveFromSlot(uint32_t row, uint32_t column, uint8_t count);
    // What the slot holds now (the block's contents on the host, the copy on a client); false without a target
    // or outside the grid.
    bool ReadSlot(uint32_t slot, ItemSlot& out) const;
    // One edit of a slot that still holds what the player saw, in one hold of the locks: edit changes the slot and
    // answers whether it did. The change goes out as a take (54), a put (55), or both when the item changed.
    bool EditSlot(uint32_t slot, const ItemSlot& expected, const std::function<bool(ItemSlot&)>& edit);

private:
    bool IsClientLocked() const;
    // Runs fn on the viewed block's contents under the chunk's storage lock (host); false when it is not there.
    template <typename Fn>
    bool VisitContentsLocked(Fn&& fn) const;
    // The edit as message 54 or 55: to the host from a client, to every other viewer from the host.
    void SendEditLocked(uint32_t type, uint32_t row, uint32_t column, int32_t itemId, uint8_t count);
    void MoveViewerLocked(const std::optional<StorageTarget>& from, const std::optional<StorageTarget>& to);

    mutable std::shared_mutex m_lock;
    uint8_t m_local = 0;
    int32_t m_playerId = -1;
    uint8_t m_renewed = 0;
    std::optional<StorageTarget> m_target;
    BlockStorageData m_contents;
    Network::CVoskNetwork* m_network = nullptr;
    Physics::CPhysicalWorld* m_blockStore = nullptr;
};

}  // namespace Actors
