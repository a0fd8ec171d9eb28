/*
 * Lets creatures act on chunk columns from inside the block store's shared visit. The visit's
 * callback runs only for a loaded column, so each result starts as false and is set within the
 * callback. Entering and leaving a list also adjust the creature's listing count, which decides
 * when it may be freed.
 */
#include "creatures/lost_chunks.h"

#include <cmath>

#include "blocks/item_id.h"
#include "creatures/lost_actor.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace Actors {

bool EnterLostList(Physics::CPhysicalWorld& store, const Math::VectorInt3& key, CLostActor& actor)
{
    bool entered = false;
    store.WithChunkShared(key, [&](Physics::CPhysicsChunk& chunk) {
        if (chunk.m_state.load() != Physics::kStateLive) {
            return;
        }
        // Counted before the insertion, so a listed creature is never seen as unlisted.
        actor.NoteListed();
        chunk.m_losts.Insert(actor.GetId(), &actor);
        entered = true;
    });
    return entered;
}

bool LeaveLostList(Physics::CPhysicsChunk& chunk, CLostActor& actor)
{
    Physics::IChunkActor* pRemoved = nullptr;
    if (chunk.m_losts.Erase(actor.GetId(), pRemoved) == 0) {
        return false;
    }
    // Erase goes by id alone and may have taken out another creature. That one is put back,
    // without replacing an entry inserted meanwhile, and its listing count stays as it was.
    if (pRemoved != &actor) {
        chunk.m_losts.InsertIfAbsent(actor.GetId(), pRemoved);
        return false;
    }
    actor.NoteUnlisted();
    return true;
}

bool LeaveLostList(Physics::CPhysicalWorld& store, const Math::VectorInt3& key, CLostActor& actor)
{
    bool left = false;
    store.WithChunkShared(key, [&](Physics::CPhysicsChunk& chunk) { left = LeaveLostList(chunk, actor); });
    return left;
}

bool IsColumnLoaded(Physics::CPhysicalWorld& store, const Math::VectorInt3& key)
{
    // The empty callback is enough, as the visit itself reports whether the column was found.
    return store.WithChunkShared(key, [](Physics::CPhysicsChunk&) {});
}

bool DropCredits(Physics::CPhysicalWorld& store, const Math::Vector4& point)
{
    const Physics::BlockPosition cell = Physics::ToBlockPosition(point.x, point.y, point.z);
    if (!cell.valid) {
        return false;
    }
    bool dropped = false;
    store.WithChunkShared(cell.key, [&](Physics::CPhysicsChunk& chunk) {
        CItemDrops::SpawnRequest request;
        request.m_itemId = static_cast<int32_t>(Credits);
        request.m_count = 1;
        request.m_cell = cell.cell;
        // Half a block moves the drop from the cell's corner to its centre: 12 gives 12.5, and -3
        // gives -2.5.
        request.m_position[0] = static_cast<float>(cell.bx) + 0.5f;
        request.m_position[1] = static_cast<float>(cell.by) + 0.5f;
        request.m_position[2] = static_cast<float>(cell.bz) + 0.5f;
        request.m_randomYaw = true;
        request.m_jitter = true;
        request.m_randomBob = true;
        const CItemDrops::SaveData drop = chunk.m_itemDrops.Create(request);
        if (chunk.m_owner != nullptr) {
            // A creature's drop names no player.
            chunk.m_owner->SendItemDrop(0, drop.ToRecord(), Physics::SendToAll, -1);
        }
        dropped = true;
    });
    return dropped;
}

}  // namespace Actors
