#pragma once
// The one process-wide block store: chunk key -> physics chunk of every loaded column, behind one reader/writer
// lock. Every block read or write outside a chunk's own jobs goes through it, and so do the collision queries.
//
// Lock order: the map lock first, then locks inside a physics chunk. A function passed to WithChunk or
// WithChunkShared must not call back into the store. A chunk stays valid while the function runs, because removing
// it needs the exclusive lock.

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "blocks/terminal_binding.h"
#include "core/game_object.h"
#include "core/hash_name.h"
#include "core/math_types.h"
#include "physics/collider.h"
#include "world/block_ref.h"
#include "world/chunk_records.h"

namespace Physics {

class CPhysicsChunk;

// A block position from world coordinates: floor on each axis, the chunk key, the cell and whether the position
// lies inside the world's 256 layers.
struct BlockPosition {
    int32_t bx = 0;
    int32_t by = 0;
    int32_t bz = 0;
    Math::VectorInt3 key;
    uint16_t cell = 0;
    bool valid = false;
};

// Floor of a world coordinate, false for one that is not finite or lies outside the integer range.
bool BlockCoordinate(float c, int32_t& out);
BlockPosition ToBlockPosition(float x, float y, float z);

class CPhysicalWorld : public CGameObject, public Actors::ITerminalUsers {
public:
    using ChunkFn = std::function<void(CPhysicsChunk&)>;

    CPhysicalWorld();
    ~CPhysicalWorld() override = default;

    void Register(const Math::VectorInt3& key, CPhysicsChunk* pChunk);
    // Removes the entry only while it still points at this chunk.
    void Unregister(const Math::VectorInt3& key, const CPhysicsChunk* pChunk);
    // A chunk that is going: the given chunks forget their links to it, under the map lock, since the store's
    // users follow a chunk's links while they hold that lock.
    void DropLinksTo(const CPhysicsChunk* pGone, const std::vector<CPhysicsChunk*>& holders);

    // The map lock held exclusively, when nobody holds it now (owns_lock tells): meanwhile nothing reads or writes
    // blocks through the store.
    std::unique_lock<std::shared_mutex> TryLockExclusive() { return std::unique_lock(m_mapLock, std::try_to_lock); }

    bool WithChunk(const Math::VectorInt3& key, const ChunkFn& fn);
    bool WithChunkShared(const Math::VectorInt3& key, const ChunkFn& fn);
    bool VisitChunk(const Math::VectorInt3& key, const ChunkFn& fn) override { return WithChunkShared(key, fn); }
    bool AddTerminalUser(CPhysicsChunk& chunk, uint16_t cell, uint32_t playerId) override;
    bool RemoveTerminalUser(CPhysicsChunk& chunk, uint16_t cell, uint32_t playerId) override;

    bool SetBlock(int32_t playerId, const BlockRef& record, bool check);
    bool GetBlock(const float position[3], BlockRef& out, bool require);
    // The block id and data byte a cell holds once the changes queued for it have run (they run with the chunk's
    // next late tick); false when its chunk is not loaded.
    bool ReadSettledCell(const float position[3], uint16_t& outId, uint8_t& outData);
    // A drop of a player's items at a world point, in the chunk holding it: its record and that chunk's key. False
    // (no drop made) when the point lies outside the world's layers or its chunk is not loaded; the caller keeps its
    // items then.
    bool SpawnItemDrop(const float point[3], int32_t itemId, uint8_t count, Multiverse::ItemDropRecord& outDrop,
                       Math::VectorInt3& outKey);

    // Collision against blocks.
    bool CollideCapsule(const CCollider& capsule, const Math::Vector4& origin, const Math::Vector4& motion,
                        float height, float radius, uint32_t searchHalfSize, Math::Vector4& outContact,
                        Math::Vector4& outSlide, Math::Vector4& outNormal, float& earliest, uint8_t& stepFlag,
                        float& fluidDepth);
    bool CollideBox(const Math::Vector4& origin, const Math::Vector4& motion, const Math::Vector4& halfExtents,
                    uint32_t searchHalfSize, Math::Vector4& outNormal, float& t);
    bool RayCast(const Math::Vector4& origin, const Math::Vector4& direction, float reach, BlockRef& out,
                 Math::Vector4& outFaceCentre, Math::Vector4& outFaceSize);
    void GatherBlocks(const Math::VectorInt3& centre, int32_t halfSize, const Math::Vector4& origin,
                      const Math::Vector4& motion, const Math::Vector4& moverHalf, bool startInside, bool solid,
                      bool liquids, float maxTime, std::vector<BlockRef>& out);
    static bool SweepHitsBox(const Math::Vector4& boxCentre, const Math::Vector4& boxHalf,
                             const Math::Vector4& origin, const Math::Vector4& motion, bool startInside,
                             float maxTime, float& outTime, uint8_t& outFace);
    static void SortByDistance(std::vector<BlockRef>& entries, size_t first, size_t last);

private:
    std::shared_mutex m_mapLock;
    std::unordered_map<Math::VectorInt3, CPhysicsChunk*, ChunkKeyHash> m_chunks;
};

CPhysicalWorld& GetPhysicalWorld();

}  // namespace Physics
