#include "world/chunk_map.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <new>

#include "core/fatal_exit.h"
#include "core/hash_name.h"
#include "util/page_memory.h"
#include "world/chunk_stores.h"
#include "world/game_loader.h"
#include "world/physical_world.h"
#include "world/world.h"
#include "world/world_chunk.h"

namespace Multiverse {

namespace {

// The chunk object starts at the first 16-byte boundary at least 8 bytes into its block: 16 bytes in, as every block
// starts on a page (the preallocated array's blocks are whole pages long).
uint8_t* ChunkObjectOf(uint8_t* pBlock)
{
    const auto address = reinterpret_cast<uintptr_t>(pBlock) + 8;
    return pBlock + ((address + 15) & ~uintptr_t{15}) - reinterpret_cast<uintptr_t>(pBlock);
}

bool InPreallocated(const uint8_t* pBlock, const uint8_t* pArray, uint64_t size)
{
    return pArray != nullptr && pBlock >= pArray && pBlock < pArray + size;
}

}  // namespace

static_assert(sizeof(CWorldChunk) <= kChunkObjectBytes, "the chunk object must fit before its cell store");

CChunkMap::CChunkMap() = default;

CChunkMap::~CChunkMap() { Clear(); }

CWorldChunk* CChunkMap::PreviousOf(const CWorldChunk* pChunk) { return pChunk->m_previousChunk; }

void CChunkMap::Preallocate()
{
    std::unique_lock lock(m_mapLock);
    if (m_preallocated == nullptr) {
        m_freeRing.Grow(kPreallocatedBlocks + 1);
        // Whole pages from the system: they come zeroed and are committed only when a chunk first writes them
        // (a chunk that is never meshed never touches its snapshot, and no chunk touches its light array).
        m_preallocated = static_cast<uint8_t*>(Util::AllocatePages(kPreallocatedBlocks * kChunkBlockBytes));
        if (m_preallocated == nullptr) {
            App::FatalExit(App::kFatalInternal, "the chunk blocks cannot be allocated");
        }
        for (uint64_t i = 0; i < kPreallocatedBlocks; ++i) {
            m_freeRing.Push(m_preallocated + i * kChunkBlockBytes);
        }
        m_preallocatedCount = kPreallocatedBlocks;
        m_preallocatedSize = kPreallocatedBlocks * kChunkBlockBytes;
    }
    RehashLocked(kInitialPrimeIndex);
}

uint64_t CChunkMap::ChunkCount() const
{
    std::shared_lock lock(m_mapLock);
    return m_chunkCount;
}

uint64_t CChunkMap::BucketCount() const
{
    std::shared_lock lock(m_mapLock);
    return m_bucketCount;
}

uint64_t CChunkMap::BlocksInUse() const
{
    std::shared_lock lock(m_mapLock);
    return m_blocksInUse;
}

uint64_t CChunkMap::FreeBlocks() const
{
    std::shared_lock lock(m_mapLock);
    return m_freeRing.Count();
}

uint64_t CChunkMap::TickedChunkCount() const { return m_ticked.size(); }

uint64_t CChunkMap::LiveChunkCount() const
{
    uint64_t live = 0;
    ForEachChunk([&live](const CWorldChunk& chunk) { live += chunk.m_physics.m_state.load() == Physics::kStateLive; });
    return live;
}

CChunkMap::Node* CChunkMap::FindNode(const Math::VectorInt3& key) const
{
    if (m_bucketCount == 0) {
        return nullptr;
    }
    for (Node* pNode = m_buckets[HashChunkKey(key) % m_bucketCount]; pNode != nullptr; pNode = pNode->m_next) {
        if (pNode->m_chunk->m_key == key) {
            return pNode;
        }
    }
    return nullptr;
}

uint8_t* CChunkMap::TakeBlock()
{
    uint8_t* pBlock = nullptr;
    if (m_freeRing.Pop(pBlock)) {
        return pBlock;
    }
    pBlock = static_cast<uint8_t*>(Util::AllocatePages(kChunkBlockBytes));
    if (pBlock == nullptr) {
        App::FatalExit(App::kFatalInternal, "a chunk block cannot be allocated");
    }
    return pBlock;
}

void CChunkMap::ReturnBlock(uint8_t* pBlock)
{
    // The block stays on the free ring, but the pages of its arrays go back to the system until a chunk writes them
    // again: the chunks a walk or a crowd of players left behind no longer hold the memory they once filled. The
    // chunk object's page is left as it was.
    Util::DiscardPages(pBlock + kCellStoreOffset, kChunkBlockBytes - kCellStoreOffset);
    m_freeRing.Push(pBlock);
    --m_blocksInUse;
}

bool CChunkMap::NeighboursInUse() const
{
    if (!m_neighbourUseLock.try_lock()) {
        return true;
    }
    m_neighbourUseLock.unlock();
    return false;
}

bool CChunkMap::VisitChunk(const Math::VectorInt3& key, const std::function<bool(CWorldChunk&)>& fn)
{
    std::unique_lock lock(m_mapLock);
    Node* pNode = FindNode(key);
    return pNode != nullptr && fn(*pNode->m_chunk);
}

CWorldChunk* CChunkMap::GetOrCreateChunk(const Math::VectorInt3& key, int8_t stage, const ChunkDataPacket* pData,
                                         int mode, bool* pCreated,
                                         const std::function<void(CWorldChunk&)>& underLock)
{
    std::unique_lock lock(m_mapLock);
    if (m_bucketCount == 0) {
        RehashLocked(kInitialPrimeIndex);
    } else if (m_chunkCount > 2 * m_bucketCount && m_primeIndex + 1 < std::size(Physics::kHashPrimes)) {
        RehashLocked(static_cast<uint32_t>(m_primeIndex + 1));
    }
    if (Node* pNode = FindNode(key)) {
        if (mode != kFind && mode != kCreate) {
            return nullptr;
        }
        if (pCreated != nullptr) {
            *pCreated = false;
        }
        if (pData != nullptr) {
            pNode->m_chunk->ApplyChunkData(*pData);
        } else {
            pNode->m_chunk->Touch(stage);
        }
        if (underLock) {
            underLock(*pNode->m_chunk);
        }
        return pNode->m_chunk;
    }
    if (mode != kCreate) {
        return nullptr;
    }
    if (pCreated != nullptr) {
        *pCreated = true;
    }
    auto* pNode = new Node;
    Node** pLink = &m_buckets[HashChunkKey(key) % m_bucketCount];
    while (*pLink != nullptr) {
        pLink = &(*pLink)->m_next;
    }
    *pLink = pNode;

    pNode->m_block = TakeBlock();
    uint8_t* pObject = ChunkObjectOf(pNode->m_block);
    pNode->m_cellStore = pNode->m_block + kCellStoreOffset;
    pNode->m_light = reinterpret_cast<uint32_t*>(pNode->m_block + kLightArrayOffset);
    pNode->m_snapshot = reinterpret_cast<uint32_t*>(pNode->m_block + kSnapshotOffset);
    ++m_blocksInUse;
    pNode->m_chunk = ::new (pObject) CWorldChunk(key, pNode->m_cellStore, pNode->m_light, pNode->m_snapshot);
    pNode->m_chunk->m_tick.m_serial = ++m_nextSerial;
    pNode->m_chunk->m_map = this;
    pNode->m_chunk->m_endpoint = m_network;
    pNode->m_chunk->Init();
    if (pNode->m_chunk->IsHost() && m_savesPending.count(key) != 0) {
        pNode->m_chunk->AwaitSave();
    }
    if (pData != nullptr) {
        pNode->m_chunk->ApplyChunkData(*pData);
    } else {
        pNode->m_chunk->Touch(stage);
    }
    {
        std::unique_lock listLock(m_listLock);
        pNode->m_chunk->m_previousChunk = m_newestChunk;
        if (m_newestChunk != nullptr) {
            m_newestChunk->m_nextChunk = pNode->m_chunk;
        }
        m_newestChunk = pNode->m_chunk;
    }
    ++m_chunkCount;
    // Every chunk has at least one pass, which schedules its unloading should nothing else come.
    Wake(*pNode->m_chunk);
    if (underLock) {
        underLock(*pNode->m_chunk);
    }
    return pNode->m_chunk;
}

void CChunkMap::Rehash(uint32_t primeIndex)
{
    std::unique_lock lock(m_mapLock);
    RehashLocked(primeIndex);
}

void CChunkMap::RehashLocked(uint32_t primeIndex)
{
    const uint64_t count = Physics::kHashPrimes[primeIndex];
    if (count == 0) {
        return;
    }
    auto** buckets = new Node*[count]();
    for (uint64_t b = 0; b < m_bucketCount; ++b) {
        Node* pNode = m_buckets[b];
        while (pNode != nullptr) {
            Node* pNext = pNode->m_next;
            pNode->m_next = nullptr;
            Node** pLink = &buckets[HashChunkKey(pNode->m_chunk->m_key) % count];
            while (*pLink != nullptr) {
                pLink = &(*pLink)->m_next;
            }
            *pLink = pNode;
            pNode = pNext;
        }
    }
    delete[] m_buckets;
    m_buckets = buckets;
    m_primeIndex = primeIndex;
    m_bucketCount = count;
}

void CChunkMap::UnlinkFromList(CWorldChunk* pChunk)
{
    std::unique_lock listLock(m_listLock);
    if (pChunk == m_newestChunk) {
        m_newestChunk = pChunk->m_previousChunk;
        if (m_newestChunk != nullptr) {
            m_newestChunk->m_nextChunk = nullptr;
        }
    } else {
        if (pChunk->m_nextChunk != nullptr) {
            pChunk->m_nextChunk->m_previousChunk = pChunk->m_previousChunk;
        }
        if (pChunk->m_previousChunk != nullptr) {
            pChunk->m_previousChunk->m_nextChunk = pChunk->m_nextChunk;
        }
    }
    pChunk->m_nextChunk = nullptr;
    pChunk->m_previousChunk = nullptr;
    if (pChunk->m_tick.m_listed != 0) {
        m_ticked.erase(std::find(m_ticked.begin(), m_ticked.end(), pChunk));
        pChunk->m_tick.m_listed = 0;
    }
}

bool CChunkMap::RemoveChunk(const Math::VectorInt3& key)
{
    std::unique_lock lock(m_mapLock);
    if (m_bucketCount == 0) {
        return false;
    }
    Node** pLink = &m_buckets[HashChunkKey(key) % m_bucketCount];
    while (*pLink != nullptr && (*pLink)->m_chunk->m_key != key) {
        pLink = &(*pLink)->m_next;
    }
    Node* pNode = *pLink;
    if (pNode == nullptr) {
        return false;
    }
    UnlinkFromList(pNode->m_chunk);
    if (pNode->m_chunk->IsHost()) {
        ++m_savesPending[key];
    }
    m_releaseQueue.Push(pNode);
    *pLink = pNode->m_next;
    pNode->m_next = nullptr;
    --m_chunkCount;
    return true;
}

void CChunkMap::Wake(CWorldChunk& chunk)
{
    if (chunk.m_tick.m_wakeQueued.exchange(1) == 0) {
        m_wakes.Push(chunk.m_key);
    }
}

bool CChunkMap::Tick(float delta)
{
    bool worked = m_releaseQueue.Count() != 0 || m_removalRequests.Count() != 0;
    if (m_releaseQueue.Count() != 0 && m_releaseJobQueued.exchange(1) == 0) {
        // One release job at a time: a pass of the network thread is far shorter than the job.
        m_releaseJob = App::CGameLoader::Get().SubmitJob([this] {
            m_releaseJobQueued.store(0);
            ReleasePending();
        });
    }
    const double now = m_now.load() + delta;
    m_now.store(now);
    ChunkTickRecord record;
    record.m_delta = delta;
    record.m_now = now;
    worked = CollectWoken(now) || worked;
    // No lock: only this thread changes the chunks ticked, or unloads a chunk. A chunk's step may take the
    // neighbour-use lock, which comes before the map's and the list's.
    for (CWorldChunk* pChunk : m_ticked) {
        // Cleared before the chunk is looked at: whatever changes from here on wakes it again.
        pChunk->m_tick.m_wakeQueued.store(0);
        pChunk->UpdateState(record);
    }
    SettleQuiet(now);
    worked = worked || record.m_progress != 0 || m_removalRequests.Count() != 0;
    Math::VectorInt3 key;
    while (m_removalRequests.TryPop(key)) {
        RemoveChunk(key);
    }
    ResumeSavedKeys();
    CompactQuietCells(now);
    // Finding a chunk takes the map lock.
    for (const Math::VectorInt3& arrived : record.m_dataArrived) {
        static constexpr int kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& side : kSides) {
            const Math::VectorInt3 neighbourKey{arrived.x + side[0], arrived.y, arrived.z + side[1]};
            CWorldChunk* pNeighbour = GetOrCreateChunk(neighbourKey, -1, nullptr, kFind);
            if (pNeighbour != nullptr && pNeighbour->m_physics.m_state.load() == Physics::kStateLive) {
                // Linked before the data came, or before the chunk existed: link again, then redraw (the mesh
                // job waits for the link job by the pool's order).
                pNeighbour->Relink();
                pNeighbour->RequestSolidRemesh();
            }
        }
    }
    return worked;
}

bool CChunkMap::CollectWoken(double now)
{
    struct Woken {
        Math::VectorInt3 m_key;
        uint64_t m_serial = 0;  // 0: whichever chunk has the key
    };
    std::vector<Woken> woken;
    Math::VectorInt3 key;
    while (m_wakes.TryPop(key)) {
        woken.push_back({key, 0});
    }
    const bool asked = !woken.empty();
    while (!m_timedWakes.empty() && m_timedWakes.top().m_due <= now) {
        woken.push_back({m_timedWakes.top().m_key, m_timedWakes.top().m_serial});
        m_timedWakes.pop();
    }
    if (woken.empty()) {
        return false;
    }
    std::shared_lock lock(m_mapLock);
    const size_t before = m_ticked.size();
    for (const Woken& w : woken) {
        const Node* pNode = FindNode(w.m_key);
        if (pNode == nullptr || (w.m_serial != 0 && pNode->m_chunk->m_tick.m_serial != w.m_serial) ||
            pNode->m_chunk->m_tick.m_listed != 0) {
            continue;
        }
        pNode->m_chunk->m_tick.m_listed = 1;
        m_ticked.push_back(pNode->m_chunk);
    }
    if (m_ticked.size() != before) {
        std::sort(m_ticked.begin(), m_ticked.end(), [](const CWorldChunk* a, const CWorldChunk* b) {
            return a->m_tick.m_serial > b->m_tick.m_serial;
        });
    }
    return asked;
}

void CChunkMap::SettleQuiet(double now)
{
    size_t kept = 0;
    for (CWorldChunk* pChunk : m_ticked) {
        const double due = pChunk->QuietUntil();
        if (due < 0.0) {
            m_ticked[kept++] = pChunk;
            continue;
        }
        pChunk->GoQuiet();
        ChunkTickBook& book = pChunk->m_tick;
        book.m_listed = 0;
        // A wake already held for no later than this one serves: the chunk works out its next one then.
        if (!(book.m_wakeAt > now && book.m_wakeAt <= due)) {
            m_timedWakes.push({due, book.m_serial, pChunk->m_key});
            book.m_wakeAt = due;
        }
    }
    m_ticked.resize(kept);
}

void CChunkMap::CompactQuietCells(double now)
{
    // A sweep every second finds what was left alone since the last one; a sweep cut short by its time goes on soon
    // after, and one that found the cells in use tries again soon.
    constexpr double kSweepSeconds = 1.0;
    constexpr double kRetrySeconds = 0.02;
    constexpr auto kBudget = std::chrono::milliseconds(1);
    if (now < m_nextCompaction || Physics::kWholeCellSections.load() == 0) {
        return;
    }
    m_nextCompaction = now + kRetrySeconds;
    // Compacting takes a section's whole array away from under anyone reading or writing it. Every thread that
    // touches a chunk's cells holds one of these: the jobs and the block-update run the neighbour-use lock, the
    // block store's users its map lock, the encoding the chunk's cell lock, the pending changes its state lock, and
    // the face pass of a mesh job, which writes the variants of fences, its snapshot lock; a chunk that is not
    // loaded yet (generating or decoding) is left alone. Each is only tried: the sweep waits for nobody, so it
    // cannot take part in a deadlock.
    std::unique_lock useLock(m_neighbourUseLock, std::try_to_lock);
    if (!useLock.owns_lock()) {
        return;
    }
    std::shared_lock mapLock(m_mapLock);
    Physics::CPhysicalWorld& store = m_world != nullptr ? m_world->BlockStore() : Physics::GetPhysicalWorld();
    const std::unique_lock storeLock = store.TryLockExclusive();
    if (!storeLock.owns_lock() || m_bucketCount == 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kBudget;
    for (uint64_t visited = 0; visited < m_bucketCount; ++visited) {
        const uint64_t bucket = (m_compactCursor + visited) % m_bucketCount;
        for (Node* pNode = m_buckets[bucket]; pNode != nullptr; pNode = pNode->m_next) {
            Physics::CPhysicsChunk& physics = pNode->m_chunk->m_physics;
            if (physics.m_cells.WholeSections() == 0 || physics.m_state.load() == Physics::kStateNotLoaded) {
                continue;
            }
            std::unique_lock stateLock(physics.m_stateLock, std::try_to_lock);
            std::unique_lock cellLock(physics.m_cellLock, std::defer_lock);
            std::unique_lock snapshotLock(physics.m_snapshotLock, std::defer_lock);
            if (stateLock.owns_lock() && cellLock.try_lock() && snapshotLock.try_lock()) {
                physics.m_cells.Compact(true);
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            m_compactCursor = bucket + 1;
            return;
        }
    }
    m_nextCompaction = now + kSweepSeconds;
}

void CChunkMap::ForgetTicked()
{
    // The network thread has stopped.
    for (CWorldChunk* pChunk : m_ticked) {
        pChunk->m_tick.m_listed = 0;
    }
    m_ticked.clear();
    m_timedWakes = {};
    Math::VectorInt3 key;
    while (m_wakes.TryPop(key)) {
    }
}

void CChunkMap::SaveWritten(const Math::VectorInt3& key)
{
    const auto found = m_savesPending.find(key);
    if (found == m_savesPending.end() || --found->second != 0) {
        return;
    }
    m_savesPending.erase(found);
    if (FindNode(key) != nullptr) {
        m_savedKeys.Push(key);
    }
}

void CChunkMap::ResumeSavedKeys()
{
    // On the network thread, like the world clients' touches that the waiting chunk kept for later, and under the
    // map lock, like every other touch.
    Math::VectorInt3 key;
    while (m_savedKeys.TryPop(key)) {
        GetOrCreateChunk(key, kStageNone, nullptr, kFind, nullptr, [this, &key](CWorldChunk& chunk) {
            // The key may have left and come back since; then its newest save is the one to wait for.
            if (m_savesPending.count(key) == 0) {
                chunk.ResumeAfterSave();
            }
        });
    }
}

void CChunkMap::ReleasePending()
{
    Node* pNode = nullptr;
    while (m_releaseQueue.TryPop(pNode)) {
        const Math::VectorInt3 key = pNode->m_chunk->m_key;
        const bool saves = pNode->m_chunk->IsHost();
        pNode->m_chunk->Release();
        // A neighbour's job may still be reading or writing this chunk through its link or a pointer it found
        // before the removal: the links go and the memory is reused only once no such job runs. (Not around
        // Release, which waits for the chunk's own jobs, and they take this lock too.)
        std::unique_lock useLock(m_neighbourUseLock);
        DropLinksTo(*pNode->m_chunk);
        pNode->m_chunk->~CWorldChunk();
        {
            std::unique_lock lock(m_mapLock);
            ReturnBlock(pNode->m_block);
            if (saves) {
                SaveWritten(key);
            }
        }
        delete pNode;
    }
}

void CChunkMap::DropLinksTo(const CWorldChunk& gone)
{
    // A link to a chunk is made only while the chunk is in the map, and only by a chunk beside it: the chunks that
    // may hold one are those loaded at its eight neighbour keys and those still waiting for their own release.
    std::vector<Physics::CPhysicsChunk*> holders;
    {
        std::shared_lock lock(m_mapLock);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) {
                const Node* pNode = FindNode({gone.m_key.x + dx, gone.m_key.y, gone.m_key.z + dz});
                if ((dx != 0 || dz != 0) && pNode != nullptr) {
                    holders.push_back(&pNode->m_chunk->m_physics);
                }
            }
        }
        m_releaseQueue.ForEach([&](const Node* pNode) { holders.push_back(&pNode->m_chunk->m_physics); });
    }
    // Outside the map lock: a chunk made under it registers in the block store, which therefore comes after it.
    Physics::CPhysicalWorld& store = m_world != nullptr ? m_world->BlockStore() : Physics::GetPhysicalWorld();
    store.DropLinksTo(&gone.m_physics, holders);
}

void CChunkMap::ReleaseChunks()
{
    // Release waits for each chunk's own jobs, and a link or decoration job looks its neighbours up under the map
    // lock: releasing under that lock could wait forever. The chunks are collected under it and released outside.
    std::vector<CWorldChunk*> chunks;
    {
        std::shared_lock lock(m_mapLock);
        chunks.reserve(m_chunkCount);
        for (uint64_t b = 0; b < m_bucketCount; ++b) {
            for (Node* pNode = m_buckets[b]; pNode != nullptr; pNode = pNode->m_next) {
                chunks.push_back(pNode->m_chunk);
            }
        }
    }
    for (CWorldChunk* pChunk : chunks) {
        pChunk->Release();
    }
}

void CChunkMap::FreeNodes()
{
    // Every chunk is released by now, so no job of theirs still runs.
    ForgetTicked();
    for (uint64_t b = 0; b < m_bucketCount; ++b) {
        Node* pNode = m_buckets[b];
        while (pNode != nullptr) {
            Node* pNext = pNode->m_next;
            pNode->m_chunk->~CWorldChunk();
            ReturnBlock(pNode->m_block);
            delete pNode;
            pNode = pNext;
        }
        m_buckets[b] = nullptr;
    }
    m_chunkCount = 0;
    // Every chunk that waited for a save is gone with the rest.
    Math::VectorInt3 key;
    while (m_savedKeys.TryPop(key)) {
    }
    std::unique_lock listLock(m_listLock);
    m_newestChunk = nullptr;
}

void CChunkMap::ReleaseAll()
{
    // A release job still queued would run after the map has moved on; the network thread has stopped by now.
    App::CGameLoader::Get().WaitForJob(m_releaseJob);
    ReleasePending();
    ReleaseChunks();
    std::unique_lock lock(m_mapLock);
    FreeNodes();
}

void CChunkMap::Clear()
{
    ReleaseAll();
    std::unique_lock lock(m_mapLock);
    delete[] m_buckets;
    m_buckets = nullptr;
    m_bucketCount = 0;
    m_primeIndex = 0;
    uint8_t* pBlock = nullptr;
    while (m_freeRing.Pop(pBlock)) {
        if (!InPreallocated(pBlock, m_preallocated, m_preallocatedSize)) {
            Util::FreePages(pBlock, kChunkBlockBytes);
        }
    }
    Util::FreePages(m_preallocated, m_preallocatedSize);
    m_preallocated = nullptr;
    m_freeRing.Free();
    m_preallocatedCount = 0;
    m_preallocatedSize = 0;
    m_blocksInUse = 0;
}

}  // namespace Multiverse
