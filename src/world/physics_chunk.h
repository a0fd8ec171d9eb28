#pragma once
// The block store and simulation state of one loaded chunk column (16 x 256 x 16 cells): its side tables, the
// block-update queue, the changes that arrive before it is loaded, and the face pass of meshing.
//
// Threads and locks: cells are written with atomic 8- and 16-bit stores and read without a lock (CChunkCells, which
// keeps them by sections, says what its compacting asks of its caller); m_cellLock guards the cells as a whole
// against encoding and decoding; m_snapshotLock guards the bordered snapshot;
// m_stateLock guards the not-loaded test together with m_pendingChanges. Every side table has its own lock, and no
// operation here holds two of them. Lock order: the block store's map lock, then any lock of this chunk; the
// storages' lock before the item drops' lock, and the item drops' lock before m_snapshotLock. A removed storage's
// or terminal's viewer set is taken out under its lock and the viewers are told after it is released.

#include <atomic>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <span>

#include "core/async_task.h"
#include "core/locked_map.h"
#include "core/locked_queue.h"
#include "core/math_types.h"
#include "core/random.h"
#include "core/ring_queue.h"
#include "world/block_cell.h"
#include "world/block_ref.h"
#include "world/block_update.h"
#include "world/chunk_cells.h"
#include "world/chunk_owner.h"
#include "world/chunk_stores.h"
#include "world/item_drops.h"

namespace Physics {

inline constexpr uint8_t kStateNotLoaded = 255;
inline constexpr uint8_t kStateGenerated = 0;
inline constexpr uint8_t kStateDecorated = 1;
inline constexpr uint8_t kStateLive = 2;

inline constexpr int kSnapshotSide = 18;
inline constexpr int kSnapshotEntries = kSnapshotSide * kSnapshotSide * kChunkHeight;  // 82,944
inline constexpr uint32_t kSnapshotAir = 0x00002000;  // air, data 0x20: a border toward an unlinked neighbour
inline constexpr int kFaceMaskBytes = kChunkCells;

// Bordered snapshots filled now, in every world of the program (each 324 KiB of memory).
extern std::atomic<int64_t> kFilledSnapshots;

// Whether the random tick spawns creatures (a test aid turns it off, so that a benchmark's view holds no creature
// that chance brought into it).
extern std::atomic<bool> kLostSpawning;

// Neighbour slots, in this order.
enum NeighbourSlot : int {
    NeighbourNegX = 0,
    NeighbourPosX = 1,
    NeighbourPosZ = 2,
    NeighbourNegZ = 3,
    NeighbourNegXPosZ = 4,
    NeighbourNegXNegZ = 5,
    NeighbourPosXPosZ = 6,
    NeighbourPosXNegZ = 7,
};

// Snapshot entry of chunk-local (x, y, z), x and z from -1 to 16.
constexpr int SnapshotIndex(int x, int y, int z)
{
    return (x + 1) * 4608 + (z + 1) * 256 + (255 - y);
}

constexpr int SnapshotIndexOfCell(uint32_t cell)
{
    return static_cast<int>((cell >> 12) * 4608 + (cell & 0xFFF) + 4864);
}

constexpr uint32_t SnapshotEntry(const BlockCell& cell)
{
    return static_cast<uint32_t>(cell.m_flags) | static_cast<uint32_t>(cell.m_data) << 8 |
           static_cast<uint32_t>(cell.m_blockId) << 16;
}

// A change that arrived while the chunk was not loaded: cell in bits 0-31, id in 32-47, data in 48-55.
constexpr uint64_t MakePendingChange(uint16_t cell, uint16_t id, uint8_t data)
{
    return static_cast<uint64_t>(cell) | static_cast<uint64_t>(id) << 32 | static_cast<uint64_t>(data) << 48;
}

// One water cell a fluid pass changes, in scan order.
struct FluidChange {
    uint32_t m_lx = 0;
    uint32_t m_ly = 0;
    uint32_t m_lz = 0;
    uint32_t m_cell = 0;
    uint32_t m_snapshotIndex = 0;
    uint8_t m_data = 0;
};

class CPhysicsChunk {
public:
    // The cell store holds kCellStoreBytes (see CChunkCells).
    CPhysicsChunk(uint8_t* pCellStore, uint32_t* pSnapshot, IChunkOwner* pOwner, const Math::VectorInt3& key);
    ~CPhysicsChunk();
    CPhysicsChunk(const CPhysicsChunk&) = delete;
    CPhysicsChunk& operator=(const CPhysicsChunk&) = delete;

    // Block change with its side effects on the side tables; writes the id only, never the data byte or flags.
    void SetBlock(uint16_t cell, uint16_t newId, uint8_t data);

    // Block-update queue.
    void QueueBlockUpdate(uint32_t requester, uint32_t lx, uint32_t ly, uint32_t lz, uint32_t cell, uint16_t newId,
                          uint8_t newData);
    void RunBlockUpdates();
    void WakeNeighbours(uint8_t sides);
    void WakeNeighbourLiquids(uint8_t sides);
    // The per-tick step of the drops and the creature removals, with the network clock's last pass time.
    void TickDropsAndRemovals();
    void TickDropsAndRemovals(float dt);

    // The random tick (host, live chunk, on a pool worker): grass and dirt, one due sapling, one creature spawn.
    void RandomTick();
    // Grass in a side neighbour of a snapshot entry, in its layer, the layer below or the layer above.
    bool HasGrassNeighbour(int index, int layer) const;
    // A due sapling grows into a tree when it stands on dirt or grass below layer 248 with seven free cells above.
    void GrowSapling(uint16_t cell, const Multiverse::BlockGrowthData& record);

    // Fluid flow (host, live chunk, on a pool worker): one pass over the chunk, its changes applied and handed to
    // the world as a liquid group.
    void FlowFluids();
    // One changed water cell into the cells and snapshots (the neighbours' border copies too; with wake, their flow
    // runs again). Answers the sides touched, or 0xFF when the chunk is not loaded and the cell became a pending
    // change; changed tells whether it replaced a block.
    uint8_t ApplyFluidCell(const FluidChange& change, bool wake, bool& changed);
    // A client's application of one chunk's liquid group from the host.
    void ApplyLiquidGroup(std::span<const LiquidCell> cells);

    // The bordered snapshot: the chunk's cells with a one-cell border of its neighbours', which meshing, the random
    // tick, fluid flow, block updates and the drops' push-out read. It is filled on demand and handed back to the
    // system when no pass needs it (the chunk map drops it when the chunk goes quiet); whoever reads it holds a
    // SnapshotUse meanwhile. Filling reads the neighbours' cells: the filler holds the chunk map's neighbour-use lock.
    class SnapshotUse {
    public:
        // refresh: copy the cells again even when it is filled (the solid mesher's).
        explicit SnapshotUse(CPhysicsChunk& chunk, bool refresh = false);
        ~SnapshotUse();
        SnapshotUse(const SnapshotUse&) = delete;
        SnapshotUse& operator=(const SnapshotUse&) = delete;

    private:
        CPhysicsChunk& m_chunk;
    };
    void CopyBorderSnapshot();
    // Fills it when it is not filled.
    void FillSnapshot();
    // Hands its memory back when it is filled and nobody uses it; answers whether it did.
    bool DropSnapshot();
    bool SnapshotFilled() const;
    void CountFaces(uint32_t& count, uint8_t* pMasks, bool liquid);
    // The same with m_snapshotLock already held (shared), so a mesher counts and fills from one snapshot.
    void CountFacesHeld(uint32_t& count, uint8_t* pMasks, bool liquid);
    // The caller holds m_snapshotLock (the face pass holds it for the whole pass).
    bool IsNeighbourFaceSolid(int index, int neighbour, uint8_t faceBit, uint8_t data, bool liquid) const;
    bool IsFaceSolid(int index, uint8_t faceBit) const;

    // Storages and terminals.
    bool AddStorageViewer(uint16_t cell, uint32_t playerId);
    bool RemoveStorageViewer(uint16_t cell, uint32_t playerId);
    bool AddTerminalUser(uint16_t cell, uint32_t playerId);
    bool RemoveTerminalUser(uint16_t cell, uint32_t playerId);
    bool StoragePut(uint16_t cell, uint32_t row, uint32_t column, int32_t itemId, uint8_t count);
    bool StorageTake(uint16_t cell, uint32_t row, uint32_t column, uint8_t count);

    // Items lying in the world. A drop of a player's items (nothing while the chunk is not loaded).
    bool SpawnItemDrop(int32_t itemId, uint8_t count, uint16_t cell, const float position[3],
                       Actors::CItemDrops::SaveData& out);
    // Host: one item of a broken block, announced to every client.
    void SpawnBlockDrop(uint16_t cell, uint32_t itemId, const float point[3]);
    // Host: a removed storage's contents scattered as drops, and its viewers' and a terminal's users' views closed.
    bool DropStorageContents(uint16_t cell);
    void CloseStorageViewers(uint16_t cell);
    void CloseTerminalUsers(uint16_t cell);
    // Host: lets one pawn take what fits of at most one drop in reach, with the pickup sound.
    bool PickUpDrop(Actors::IItemReceiver& pawn, const float pawnPosition[3], float radius, float height,
                    Actors::CItemDrops::Pickup& out);
    // Host: the picker's message, and the drop's removal for the others (or, when some stayed, its return to the
    // picker, whose copy the pickup message takes).
    void AnnouncePickup(int32_t playerId, const Actors::CItemDrops::Pickup& pickup);

    // Host: breaks, as one group, the leaves near a broken wood log or leaves cell that are no longer within four
    // leaf steps of a log (queued, fading, and sent to the clients).
    void BreakGroup(int lx, int ly, int lz);
    // The groups the host sends, positions relative to this chunk: each cell is queued on the chunk that owns it, or
    // waits as a pending change while that chunk is not loaded; cells of unlinked chunks are skipped.
    void ApplyBreakGroup(std::span<const Math::VectorInt3> cells);
    void ApplyPlaceGroup(std::span<const Multiverse::BlockPlaceRecord> placements);

    // Source blocks: m_sourceBlocks holds every beacon (10) and terminal (20) cell.
    void UpdateSourceBlock(uint16_t cell, uint16_t oldId, uint16_t newId);
    template <typename Fn>
    static void ForEachSourceBlock(const CCellMap<uint16_t>& map, Fn&& fn)
    {
        map.ForEachShared(fn);
    }
    bool ForEachLost(const std::function<bool(uint32_t, IChunkActor*)>& fn) const;

    // Operations the block store runs on the chunk while holding its map lock.
    // Defer when not loaded: true when the change was queued as pending (or refused as checked).
    bool DeferIfNotLoaded(uint16_t cell, uint16_t newId, uint8_t data, bool check, bool& refused);
    // Apply every pending change straight into the cells, in order, and leave the not-loaded state.
    void ApplyPendingChanges();
    bool ProbeCell(uint16_t cell, bool solid, bool liquids, uint16_t& outId, uint8_t& outData) const;
    bool ReadBlock(uint16_t cell, bool require, BlockRef& out) const;
    bool OverlapsActor(const float blockCentre[3]) const;
    bool SourceSignalAt(const float point[3], float& strength, uint16_t& blockId, float& distance) const;
    float CreatureInfluenceAt(const float point[3]) const;

    // Cell access: atomic loads and stores, so readers on other threads see whole bytes.
    // Inline: the meshing snapshot reads every cell of a chunk and its border this way.
    BlockCell ReadCell(uint32_t cell) const { return m_cells.Read(cell); }
    void StoreCellId(uint32_t cell, uint16_t id) { m_cells.StoreId(cell, id); }
    void StoreCellData(uint32_t cell, uint8_t data) { m_cells.StoreData(cell, data); }
    void StoreCellFlags(uint32_t cell, uint8_t flags) { m_cells.StoreFlags(cell, flags); }
    // The whole cell at once, with no side effect.
    void StoreCell(uint32_t cell, const BlockCell& value) { m_cells.Store(cell, value); }
    void SetNeighbour(int slot, CPhysicsChunk* pNeighbour) { m_neighbours[slot] = pNeighbour; }
    // The world centre of a cell of this chunk.
    void CellCentre(uint32_t cell, float out[3]) const;
    // The chunk that holds (x, z) of this chunk's frame, x and z from -16 to 31, with the coordinates moved into it;
    // null when that neighbour is not linked or the position lies farther out.
    CPhysicsChunk* ChunkHolding(int& x, int& z);
    void MarkEncodeNeeded();

    std::shared_mutex m_cellLock;
    mutable std::shared_mutex m_snapshotLock;
    bool m_snapshotFilled = false;               // under m_snapshotLock
    std::atomic<uint32_t> m_snapshotUsers{0};
    std::shared_mutex m_stateLock;
    CAsyncTask<bool> m_encodeTask;
    std::shared_mutex m_encodeTaskLock;
    std::atomic<uint8_t> m_encodeNeeded{1};
    std::atomic<uint8_t> m_state{kStateNotLoaded};
    Math::VectorInt3 m_key;
    Math::VectorInt3 m_origin;
    CCellMap<uint16_t> m_sourceBlocks;
    CCellMap<uint16_t> m_sourceKindBlocks;
    CCellMap<Multiverse::BlockGrowthData> m_growth;
    CCellMap<Actors::BlockStorageData> m_storages;
    CCellMap<PlayerSet> m_storageViewers;
    CCellMap<uint16_t> m_terminals;
    CCellMap<PlayerSet> m_terminalUsers;
    COpenHashSet m_flowingWater;
    Actors::CItemDrops m_itemDrops{*this};
    CLockedQueue<uint32_t> m_lostRemovals;
    CLockedMap<uint32_t, IChunkActor*> m_losts;
    CWakeRecord m_blockUpdateWake;
    CLockedQueue<BlockUpdate> m_blockUpdates{&m_blockUpdateWake};
    CRingQueue<uint64_t> m_pendingChanges{4};
    CPhysicsChunk* m_neighbours[8] = {};
    CChunkCells m_cells;
    uint32_t* m_snapshot;
    IChunkOwner* m_owner;
    // The draws of the chunk's simulation and drops; tests fix it.
    uint64_t (*m_random)() = &Math::RandomU64;

private:
    uint16_t ReadSnapshotId(int index) const { return static_cast<uint16_t>(m_snapshot[index] >> 16); }
    void CopyBorderSnapshotLocked();
    bool ResolveGroupCell(int x, int y, int z, CPhysicsChunk*& pChunk, int& lx, int& lz);
    // One cell of a group from the host: queued on its owner, or pending while that chunk is not loaded.
    void ApplyGroupCell(int x, int y, int z, uint16_t id, bool fade);
    // A removed storage's viewers or terminal's users: the set is taken out, then each is told.
    void CloseViews(CCellMap<PlayerSet>& sets, uint16_t cell, bool storage);
    uint32_t ReadSnapshot(int index) const;
    void SpreadGrass();
    void ApplyGrassChange(uint16_t cell, uint16_t oldId, uint16_t newId);
    void GrowDueSapling();
    void SpawnLost();
    bool SpawnAllowed(const float point[3]);
    bool ComputeFluidCell(uint32_t cell, FluidChange& out) const;
    void ApplyOneUpdate(const BlockUpdate& update, uint8_t& sides, bool& anyRemoval);
    bool WaterRefills(const BlockUpdate& update) const;
    void UpdateSkyBelow(const BlockUpdate& update, bool shade);
    void DropBrokenBlock(const BlockUpdate& update, uint16_t oldId);
    uint8_t FaceMaskOfCell(int index, uint8_t* pCellData, bool liquid, uint32_t& count);
};

// Whether a block shades the cells below it: a non-liquid whose sky-blocking mask holds the model face that points
// up under its orientation.
bool IsSkyBlocking(uint16_t id, uint8_t data);

// The sky bit a cell takes from the cell above it: set when that cell has the bit or itself blocks the sky. Every
// writer that gives a cell its bit from above goes through here, so every cell below a sky-blocking block has the
// bit, whichever order the blocks above it were placed in.
bool IsShadedBy(const BlockCell& above);

}  // namespace Physics
