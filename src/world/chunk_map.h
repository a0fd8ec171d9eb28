#pragma once
// The world's container of loaded chunk columns. It finds a chunk by its key, builds chunks on demand inside large
// recycled chunk blocks, runs every chunk's per-tick state step from the network thread and unloads the chunks that
// asked to go. A chunk block is never given back while the game runs: it returns to the free ring for the next
// chunk, with its pages handed back to the system until then. Host and client share the code.
//
// A chunk block (966,656 bytes, whole pages) holds, from the first 16-byte boundary at least 8 bytes into it, the
// chunk object, and from its second page on the chunk's cell store (Physics::CChunkCells), its light array and its
// bordered snapshot, each on whole pages of its own. Blocks come zeroed from the system and their pages are
// committed only as a chunk writes them, so the light array, which nothing fills, costs nothing, the cells only the
// pages their sections need, and the snapshot only while a pass uses it (a quiet chunk hands its pages back).
//
// The network pass ticks only the chunks that have something to do: a chunk asks for it (Wake) whenever work is
// handed out or arrives for it, and one left quiet is ticked again at the time it next needs (to unload, or for its
// next random tick). Among the chunks ticked, the newest goes first, as in a walk of every chunk.
//
// A host chunk saves itself when its release job runs, some time after it left the map. A chunk made for the same
// key before then waits for that save (it starts no job meanwhile), and the network pass resumes it once the save
// is written: otherwise it would load the file as it was before the changes of the chunk that left.
//
// Locks: the map lock guards the buckets, the nodes, the counts, the free ring and the keys awaiting their save;
// the list lock guards the chunk list threaded through the chunks; the map lock comes before the list lock and
// before the release queue's, the saved keys' and the wake queue's locks, and before a chunk's own locks (every
// Touch runs under it). The chunks the network pass ticks and their timed wakes are the network thread's alone:
// it is the thread that unloads chunks (RemoveChunk), and the world's Stop clears them once it has stopped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <queue>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "core/hash_name.h"
#include "core/locked_queue.h"
#include "core/math_types.h"
#include "core/ring_queue.h"
#include "world/block_cell.h"
#include "world/chunk_cells.h"

namespace Network {
class CVoskNetwork;
}

namespace Multiverse {

class CWorld;
class CWorldChunk;
struct ChunkDataPacket;

inline constexpr size_t kLightArrayBytes = 331776;
inline constexpr size_t kSnapshotBytes = 331776;
// Offsets from the block's start.
inline constexpr size_t kCellStoreOffset = 4096;
inline constexpr size_t kLightArrayOffset = kCellStoreOffset + Physics::kCellStoreBytes;
inline constexpr size_t kSnapshotOffset = kLightArrayOffset + kLightArrayBytes;
inline constexpr size_t kChunkBlockBytes = kSnapshotOffset + kSnapshotBytes;
// The chunk object's room before the cell store.
inline constexpr size_t kChunkObjectBytes = kCellStoreOffset - 16;
static_assert(kLightArrayOffset == 303104 && kSnapshotOffset == 634880 && kChunkBlockBytes == 966656);
static_assert(kLightArrayBytes % 4096 == 0 && kChunkBlockBytes % 4096 == 0);

inline constexpr uint64_t kPreallocatedBlocks = 8;
inline constexpr uint32_t kInitialPrimeIndex = 4;  // 7 buckets

// The per-tick record shared by every chunk of one walk: one chunk answers its chunk requests per tick. Chunks
// whose received data became ready are listed, so their meshed neighbours redraw their borders after the walk.
struct ChunkTickRecord {
    float m_delta = 0.0f;  // the network clock's delta of this pass
    double m_now = 0.0;    // the map's network time at this pass: the sum of the deltas so far
    uint8_t m_progress = 0;  // something happened that the next pass should follow at once (a job ended, ...)
    uint8_t m_sendSlotFree = 1;
    std::vector<Math::VectorInt3> m_dataArrived;
};

class CChunkMap {
public:
    enum Mode : int {
        kFind = 1,
        kCreate = 2,
    };

    struct Node {
        uint8_t* m_block = nullptr;
        CWorldChunk* m_chunk = nullptr;
        uint8_t* m_cellStore = nullptr;
        uint32_t* m_snapshot = nullptr;
        uint32_t* m_light = nullptr;
        Node* m_next = nullptr;
    };

    CChunkMap();
    ~CChunkMap();
    CChunkMap(const CChunkMap&) = delete;
    CChunkMap& operator=(const CChunkMap&) = delete;

    // From the world's Init: the free ring at 9 slots with the 8 blocks of the preallocated array, 7 buckets.
    void Preallocate();

    // Find (kFind) or find-or-build (kCreate) the chunk of a key. A found or built chunk takes the chunk data when
    // given, else a Touch with the stage. created, when given, tells whether this call built it; underLock, when
    // given, runs on the chunk while the map lock still holds it in place.
    CWorldChunk* GetOrCreateChunk(const Math::VectorInt3& key, int8_t stage, const ChunkDataPacket* pData,
                                  int mode, bool* pCreated = nullptr,
                                  const std::function<void(CWorldChunk&)>& underLock = nullptr);
    // Call fn(chunk) -> bool under the map lock when the key is loaded; false when it is not.
    bool VisitChunk(const Math::VectorInt3& key, const std::function<bool(CWorldChunk&)>& fn);
    // Network thread (the thread that ticks the map).
    bool RemoveChunk(const Math::VectorInt3& key);
    // Network thread, once per pass, with the network clock's delta. Answers whether anything happened: a chunk was
    // woken, a job it waited for ended, it answered, moved drops, handed out work or unloaded. A pass that only
    // found jobs still running did nothing.
    bool Tick(float delta);
    // Chunk thread: release every unlinked chunk and return its block.
    void ReleasePending();
    void Rehash(uint32_t primeIndex);
    // The world's Stop: every chunk released, every block kept on the free ring.
    void ReleaseAll();
    // Shutdown: release everything and give the memory back.
    void Clear();

    // A chunk asks to be unloaded (its idle time ran out).
    void RequestRemoval(const Math::VectorInt3& key) { m_removalRequests.Push(key); }
    // Any thread: the chunk has something for the network pass to look at; it is ticked from the next pass on, for
    // as long as it is not quiet.
    void Wake(CWorldChunk& chunk);
    // The network time of the last pass (any thread).
    double Now() const { return m_now.load(); }
    // How many chunks the network pass ticks now (network thread).
    uint64_t TickedChunkCount() const;

    // Read under the map lock.
    uint64_t ChunkCount() const;
    uint64_t BucketCount() const;
    uint64_t BlocksInUse() const;
    uint64_t FreeBlocks() const;
    uint64_t PendingReleases() const { return m_releaseQueue.Count(); }
    // The chunks whose meshes have been built (live), under the list lock (shared): each has filled its bordered
    // snapshot, whose pages stay committed while it is loaded.
    uint64_t LiveChunkCount() const;
    // Every chunk from the newest to the oldest, under the list lock (shared); fn(CWorldChunk&).
    template <typename Fn>
    void ForEachChunk(Fn&& fn) const
    {
        std::shared_lock lock(m_listLock);
        for (CWorldChunk* pChunk = m_newestChunk; pChunk != nullptr; pChunk = PreviousOf(pChunk)) {
            fn(*pChunk);
        }
    }

    // Held (shared) by whatever follows a chunk's neighbour links or writes into neighbours it looked up, for as
    // long as it does: the jobs that link, decorate, mesh, move water and run the random tick, and the block-update
    // run. An unloaded chunk's links in its neighbours are cleared, and its memory reused, only under it held
    // exclusively. Taken before the map lock.
    std::shared_lock<std::shared_mutex> LockNeighbourUse() const { return std::shared_lock(m_neighbourUseLock); }
    // Whether some job holds it now (for tests).
    bool NeighboursInUse() const;

    void SetNetwork(Network::CVoskNetwork* pNetwork) { m_network = pNetwork; }
    void SetWorld(CWorld* pWorld) { m_world = pWorld; }
    CWorld* GetWorld() const { return m_world; }

private:
    static CWorldChunk* PreviousOf(const CWorldChunk* pChunk);
    Node* FindNode(const Math::VectorInt3& key) const;
    uint8_t* TakeBlock();
    void ReturnBlock(uint8_t* pBlock);
    void UnlinkFromList(CWorldChunk* pChunk);
    void DropLinksTo(const CWorldChunk& gone);
    void RehashLocked(uint32_t primeIndex);
    void ReleaseChunks();
    void FreeNodes();
    // Under the map lock: a host chunk of the key has been saved; the chunk made after it may load.
    void SaveWritten(const Math::VectorInt3& key);
    void ResumeSavedKeys();
    // The chunks woken since the last pass, and those whose timed wake is due, join the chunks ticked.
    // Answers whether any came from the wake queue (rather than from their timers alone).
    bool CollectWoken(double now);
    // The chunks that the pass left quiet leave the chunks ticked, each with a timed wake when it needs one.
    void SettleQuiet(double now);
    // Compacts the cells of the chunks that have whole sections (Physics::CChunkCells), when no job or block-store
    // user holds their cells: a section must have been left alone since the last sweep came by.
    void CompactQuietCells(double now);
    void ForgetTicked();

    // A quiet chunk's next pass, by the time it is due; the chunk is found again by its key (and the serial tells a
    // chunk made since under that key).
    struct TimedWake {
        double m_due = 0.0;
        uint64_t m_serial = 0;
        Math::VectorInt3 m_key;
        bool operator>(const TimedWake& other) const { return m_due > other.m_due; }
    };

    uint64_t m_primeIndex = 0;
    uint64_t m_bucketCount = 0;
    uint64_t m_chunkCount = 0;
    mutable std::shared_mutex m_mapLock;
    mutable std::shared_mutex m_listLock;
    mutable std::shared_mutex m_neighbourUseLock;
    uint64_t m_preallocatedCount = 0;
    uint64_t m_preallocatedSize = 0;
    uint64_t m_blocksInUse = 0;
    CRingQueue<uint8_t*> m_freeRing{2};
    uint8_t* m_preallocated = nullptr;
    CLockedQueue<Math::VectorInt3> m_removalRequests;
    CLockedQueue<Node*> m_releaseQueue;
    // Host chunks unlinked and not yet saved, by key (a key may leave again before its first save is written).
    std::unordered_map<Math::VectorInt3, uint32_t, ChunkKeyHash> m_savesPending;
    // Keys whose last pending save was written while a chunk of the key waits to load.
    CLockedQueue<Math::VectorInt3> m_savedKeys;
    std::atomic<uint8_t> m_releaseJobQueued{0};
    std::future<void> m_releaseJob;  // the network thread's last release job
    std::atomic<double> m_now{0.0};
    double m_nextCompaction = 0.0;  // network thread
    uint64_t m_compactCursor = 0;   // the bucket the next compaction starts from
    uint64_t m_nextSerial = 0;
    CLockedQueue<Math::VectorInt3> m_wakes;
    std::vector<CWorldChunk*> m_ticked;  // newest first; network thread
    std::priority_queue<TimedWake, std::vector<TimedWake>, std::greater<TimedWake>> m_timedWakes;
    Node** m_buckets = nullptr;
    CWorldChunk* m_newestChunk = nullptr;
    Network::CVoskNetwork* m_network = nullptr;
    CWorld* m_world = nullptr;
};

}  // namespace Multiverse
