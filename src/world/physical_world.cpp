/*
 * Turns world positions into a chunk key and a cell index, and runs each block or drop request on
 * the chunk registered under that key. A request first goes through ToBlockPosition, stops there
 * if the position is invalid, then enters WithChunk or WithChunkShared, which hold the map lock
 * while the passed function works on the chunk. The function's result comes back through captured
 * variables, since the wrappers' own answer says only whether the chunk was found. The map holds
 * plain pointers, so a chunk must be unregistered before it is destroyed.
 */
#include "world/physical_world.h"

#include <cmath>
#include <mutex>

#include "blocks/item_list.h"
#include "world/physics_chunk.h"

namespace Physics {

bool BlockCoordinate(float c, int32_t& out)
{
    // Floor on every axis, so -3.0 is block -3 and -2.5 is block -3. Positions come from peers, so a value that is
    // not finite or does not fit a block coordinate addresses no block.
    if (!std::isfinite(c) || c < -2147483648.0f || c >= 2147483648.0f) {
        // The upper bound is exclusive because 2147483648 is one more than the largest int32_t,
        // and converting it would be undefined.
        return false;
    }
    out = static_cast<int32_t>(std::floor(c));
    return true;
}

BlockPosition ToBlockPosition(float x, float y, float z)
{
    BlockPosition p;
    if (!BlockCoordinate(x, p.bx) || !BlockCoordinate(y, p.by) || !BlockCoordinate(z, p.bz)) {
        // A failed axis leaves valid false, and with it a key and cell that must not be used.
        return p;
    }
    // Shift and mask both round towards minus infinity, so negative coordinates work: bx -3 gives
    // chunk -1 and local 13.
    p.key = Math::VectorInt3{p.bx >> 4, p.by >> 8, p.bz >> 4};
    p.valid = p.key.y == 0;
    // Each column takes 256 consecutive cells, top layer first. Local x 13, z 5 and by 64 give (13
    // * 16 + 5) * 256 + 255 - 64 = 54719; the largest result, 65535, just fits the type.
    p.cell = static_cast<uint16_t>(((p.bx & 15) * 16 + (p.bz & 15)) * 256 + 255 - (p.by & 255));
    return p;
}

CPhysicalWorld::CPhysicalWorld()
{
    m_chunks.max_load_factor(1.0f);
    m_chunks.rehash(8);
}

CPhysicalWorld& GetPhysicalWorld()
{
    static CPhysicalWorld s_world;
    // A function-local static runs its initialiser once even when threads race here, so the store
    // is bound on the first call and after it is constructed.
    static const bool s_bound = [] {
        Actors::SetTerminalUsers(&s_world);
        return true;
    }();
    (void)s_bound;
    return s_world;
}

void CPhysicalWorld::Register(const Math::VectorInt3& key, CPhysicsChunk* pChunk)
{
    {
        std::unique_lock lock(m_mapLock);
        // emplace leaves an existing entry alone, so without this erase a key registered again
        // would keep pointing at the earlier chunk.
        m_chunks.erase(key);
    }
    std::unique_lock lock(m_mapLock);
    m_chunks.emplace(key, pChunk);
}

void CPhysicalWorld::Unregister(const Math::VectorInt3& key, const CPhysicsChunk* pChunk)
{
    std::unique_lock lock(m_mapLock);
    auto found = m_chunks.find(key);
    // When another chunk has already taken over the key, the pointers differ and the newer entry
    // stays.
    if (found != m_chunks.end() && found->second == pChunk) {
        m_chunks.erase(found);
    }
}

void CPhysicalWorld::DropLinksTo(const CPhysicsChunk* pGone, const std::vector<CPhysicsChunk*>& holders)
{
    std::unique_lock lock(m_mapLock);
    for (CPhysicsChunk* pHolder : holders) {
        for (CPhysicsChunk*& pLink : pHolder->m_neighbours) {
            if (pLink == pGone) {
                pLink = nullptr;
            }
        }
    }
}

bool CPhysicalWorld::WithChunk(const Math::VectorInt3& key, const ChunkFn& fn)
{
    std::unique_lock lock(m_mapLock);
    auto found = m_chunks.find(key);
    if (found == m_chunks.end()) {
        return false;
    }
    fn(*found->second);
    return true;
}

bool CPhysicalWorld::WithChunkShared(const Math::VectorInt3& key, const ChunkFn& fn)
{
    std::shared_lock lock(m_mapLock);
    auto found = m_chunks.find(key);
    if (found == m_chunks.end()) {
        return false;
    }
    fn(*found->second);
    return true;
}

bool CPhysicalWorld::AddTerminalUser(CPhysicsChunk& chunk, uint16_t cell, uint32_t playerId)
{
    // Takes no map lock, so it can be called from a function run by VisitChunk, which already
    // holds it.
    return chunk.AddTerminalUser(cell, playerId);
}

bool CPhysicalWorld::RemoveTerminalUser(CPhysicsChunk& chunk, uint16_t cell, uint32_t playerId)
{
    return chunk.RemoveTerminalUser(cell, playerId);
}

// True means the change was queued, not yet written. A change that is refused or deferred answers
// false.
bool CPhysicalWorld::SetBlock(int32_t playerId, const BlockRef& record, bool check)
{
    const BlockPosition p = ToBlockPosition(record.m_position[0], record.m_position[1], record.m_position[2]);
    if (!p.valid) {
        return false;
    }
    bool accepted = false;
    WithChunk(p.key, [&](CPhysicsChunk& chunk) {
        bool refused = false;
        if (chunk.DeferIfNotLoaded(p.cell, record.m_blockId, record.m_data, check, refused)) {
            return;
        }
        const uint16_t current = chunk.ReadCell(p.cell).m_blockId;
        const Actors::CItemBlock* type = Actors::FindBlockType(current);
        const uint16_t newId = record.m_blockId;
        if (check) {
            // Removal (new id 0) is never stopped by occupancy, and water may be replaced; putting
            // any block, water included, into a cell holding another block is refused.
            const bool occupied = current != 0 && current != Actors::Water && newId != 0;
            const bool locked = type != nullptr && type->m_breakable == 0;
            const float centre[3] = {static_cast<float>(p.bx) + 0.5f, static_cast<float>(p.by) + 0.5f,
                                     static_cast<float>(p.bz) + 0.5f};
            const bool blocked = newId != 0 && newId != Actors::Water && chunk.OverlapsActor(centre);
            if (occupied || locked || blocked) {
                return;
            }
        }
        chunk.QueueBlockUpdate(static_cast<uint32_t>(playerId), static_cast<uint32_t>(p.bx & 15),
                               static_cast<uint32_t>(p.by & 255), static_cast<uint32_t>(p.bz & 15), p.cell, newId,
                               record.m_data);
        const bool host = chunk.m_owner != nullptr && chunk.m_owner->IsHost();
        // Tests the id read before queuing, so it is the old block that decides whether the group
        // breaks.
        if (host && (current == Actors::WoodLog || current == Actors::Leaves)) {
            chunk.BreakGroup(p.bx & 15, p.by & 255, p.bz & 15);
        }
        accepted = true;
    });
    return accepted;
}

bool CPhysicalWorld::ReadSettledCell(const float position[3], uint16_t& outId, uint8_t& outData)
{
    const BlockPosition p = ToBlockPosition(position[0], position[1], position[2]);
    if (!p.valid) {
        return false;
    }
    bool found = false;
    WithChunkShared(p.key, [&](CPhysicsChunk& chunk) {
        if (chunk.m_state.load() == kStateNotLoaded) {
            return;
        }
        // Starts from the stored cell and lets queued changes override it: a stored 0 with 5 and
        // then 7 queued answers 7.
        const BlockCell value = chunk.ReadCell(p.cell);
        outId = value.m_blockId;
        outData = value.m_data;
        // The queue runs oldest first, so the last change queued for the cell is the one that stays.
        chunk.m_blockUpdates.ForEach([&](const BlockUpdate& update) {
            if (update.m_cell == p.cell) {
                outId = update.m_newId;
                outData = update.m_newData;
            }
        });
        found = true;
    });
    return found;
}

bool CPhysicalWorld::SpawnItemDrop(const float point[3], int32_t itemId, uint8_t count,
                                   Multiverse::ItemDropRecord& outDrop, Math::VectorInt3& outKey)
{
    const BlockPosition p = ToBlockPosition(point[0], point[1], point[2]);
    if (!p.valid) {
        return false;
    }
    bool made = false;
    WithChunkShared(p.key, [&](CPhysicsChunk& chunk) {
        Actors::CItemDrops::SaveData drop;
        made = chunk.SpawnItemDrop(itemId, count, p.cell, point, drop);
        if (made) {
            outDrop = drop.ToRecord();
        }
    });
    // The outputs are written only when a drop was made, so a caller's values survive a failure.
    if (made) {
        outKey = p.key;
    }
    return made;
}

bool CPhysicalWorld::GetBlock(const float position[3], BlockRef& out, bool require)
{
    const BlockPosition p = ToBlockPosition(position[0], position[1], position[2]);
    if (!p.valid) {
        return false;
    }
    bool found = false;
    WithChunk(p.key, [&](CPhysicsChunk& chunk) { found = chunk.ReadBlock(p.cell, require, out); });
    if (found) {
        // Returns the caller's own point, not the block's corner: asking at 2.7 gives back 2.7.
        out.m_position[0] = position[0];
        out.m_position[1] = position[1];
        out.m_position[2] = position[2];
    }
    return found;
}

}  // namespace Physics
