/*
 * Lets a test run one physics chunk with no world around it and then look at what it did.
 * TestChunk hands the chunk raw pointers to a page-backed cell store, a snapshot array and a
 * RecordingOwner, all of which it holds itself. A test sets the owner's answers and writes cells,
 * calls the chunk, then reads the cells back or checks the owner's lists. Tests that need block
 * types derive from ChunkTest, which has the item list loaded before the test body runs.
 */
#pragma once
// A physics chunk over its own cell store and snapshot array, with the item list loaded and an owner that records
// what the chunk asks of the world.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "util/page_memory.h"
#include "world/physics_chunk.h"

namespace WorldTest {

// Each kind of call goes to its own list or counter, so the order is kept within a kind but not
// between kinds. Nothing is locked, so calls from several threads at once would race. Nothing is
// cleared either: a test that checks a second step must clear the lists or allow for the earlier
// entries.
class RecordingOwner : public Physics::IChunkOwner {
public:
    using SaveData = Actors::CItemDrops::SaveData;
    struct SentDrop {
        int32_t playerId;
        SaveData drop;
        int32_t mode;
        int32_t target;
    };
    struct Removal {
        uint8_t fade;
        Actors::CItemDrops::Key key;
        int32_t mode;
        int32_t target;
    };
    struct PickupMessage {
        int32_t target;
        uint8_t count;
        int32_t itemId;
        Actors::CItemDrops::Key key;
    };

    bool IsHost() const override { return m_host; }
    bool HasNetworkEndpoint() const override { return m_network; }
    void RequestSolidMesh() override { ++m_solidRequests; }
    void RequestLiquidMesh() override { ++m_liquidRequests; }
    void SetFluidPending() override { ++m_fluidPending; }
    void PushBlockChange(const Multiverse::BlockChange& change) override { m_changes.push_back(change); }
    void PushLiquidGroup(Physics::LiquidGroup group) override { m_liquidGroups.push_back(std::move(group)); }
    void AddBlockFade(const Math::VectorInt3& block, uint16_t blockId) override { m_fades.push_back({block, blockId}); }
    // Stops at the first box for which the callback returns false, so with three pawns and false
    // on the second, the third is not visited.
    void ForEachPawnBox(const std::function<bool(const Physics::ActorBox&)>& fn) const override
    {
        for (const Physics::ActorBox& box : m_pawns) {
            if (!fn(box)) {
                return;
            }
        }
    }
    Physics::IChunkActor* TrySpawnLost(const float point[3], const std::function<bool(const float*)>& veto,
                                       uint32_t& id) override
    {
        // Recorded before the veto is asked, so a refused attempt still leaves its point here.
        m_spawnPoints.push_back({point[0], point[1], point[2]});
        // The veto comes first in the condition, so it runs even when the test has set no actor to
        // spawn. On a null answer the caller's id stays as it was.
        if (!veto(point) || m_spawned == nullptr) {
            return nullptr;
        }
        id = m_spawnedId;
        return m_spawned;
    }
    void PlayPickupSound(const float point[3]) override { m_pickupSounds.push_back({point[0], point[1], point[2]}); }
    // Only the cell and the last argument are kept; the middle one is dropped, so a test can't
    // check it.
    void OnSourceBlockChanged(uint16_t cell, uint16_t, uint16_t newId) override
    {
        m_sourceChanges.push_back({cell, newId});
    }
    void CloseStorageView(uint16_t cell, uint32_t playerId) override { m_storageCloses.push_back({cell, playerId}); }
    void CloseTerminal(uint16_t cell, uint32_t playerId) override { m_terminalCloses.push_back({cell, playerId}); }
    void SendBlockPlace(const Physics::BlockPlaceNotice& notice) override { m_blockPlaces.push_back(notice); }
    void SendBreakGroup(const std::vector<Math::VectorInt3>& cells) override { m_breakGroups.push_back(cells); }
    void SendPlaceGroup(const std::vector<Multiverse::BlockPlaceRecord>& placements) override
    {
        m_placeGroups.push_back(placements);
    }
    void SendItemDrop(int32_t playerId, const Multiverse::ItemDropRecord& drop, int32_t mode, int32_t target) override
    {
        // The record is turned back into SaveData, so tests compare fields and not the packed
        // form.
        m_drops.push_back({playerId, SaveData::FromRecord(drop), mode, target});
    }
    void SendDropPush(const Multiverse::DropKeyRecord& key, uint8_t face) override
    {
        m_pushes.push_back({Actors::CItemDrops::Key::FromRecord(key.data()), face});
    }
    void SendDropShift(const Multiverse::DropKeyRecord& key, const float offset[3]) override
    {
        m_shifts.push_back({Actors::CItemDrops::Key::FromRecord(key.data()), {offset[0], offset[1], offset[2]}});
    }
    void SendDropPickup(int32_t target, uint8_t count, int32_t itemId, const Multiverse::DropKeyRecord& key,
                        uint8_t /*barSlot*/) override
    {
        m_pickups.push_back({target, count, itemId, Actors::CItemDrops::Key::FromRecord(key.data())});
    }
    void SendDropRemoval(uint8_t fade, const Multiverse::DropKeyRecord& key, int32_t mode, int32_t target) override
    {
        m_removals.push_back({fade, Actors::CItemDrops::Key::FromRecord(key.data()), mode, target});
    }
    void SendStorageDrop(uint16_t cell, const std::vector<Multiverse::ItemDropRecord>& drops) override
    {
        // A call with no drops still adds an entry, with an empty list, so a test can tell it from
        // no call at all.
        std::vector<SaveData> records;
        for (const auto& record : drops) {
            records.push_back(SaveData::FromRecord(record));
        }
        m_storageDrops.push_back({cell, records});
    }

    // Both answers start as true; a test changes them before the call that is to see the other
    // case.
    bool m_host = true;
    bool m_network = true;
    int m_solidRequests = 0;
    int m_liquidRequests = 0;
    int m_fluidPending = 0;
    std::vector<Multiverse::BlockChange> m_changes;
    std::vector<Physics::LiquidGroup> m_liquidGroups;
    std::vector<std::pair<Math::VectorInt3, uint16_t>> m_fades;
    // Input, not a record: the test fills it with the boxes that ForEachPawnBox hands out.
    std::vector<Physics::ActorBox> m_pawns;
    std::vector<std::array<float, 3>> m_spawnPoints;
    Physics::IChunkActor* m_spawned = nullptr;  // what a spawn that passes the veto answers
    uint32_t m_spawnedId = 0;
    std::vector<std::array<float, 3>> m_pickupSounds;
    std::vector<std::pair<uint16_t, uint16_t>> m_sourceChanges;
    std::vector<std::pair<uint16_t, uint32_t>> m_storageCloses;
    std::vector<std::pair<uint16_t, uint32_t>> m_terminalCloses;
    std::vector<Physics::BlockPlaceNotice> m_blockPlaces;
    std::vector<std::vector<Math::VectorInt3>> m_breakGroups;
    std::vector<std::vector<Multiverse::BlockPlaceRecord>> m_placeGroups;
    std::vector<SentDrop> m_drops;
    std::vector<std::pair<Actors::CItemDrops::Key, uint8_t>> m_pushes;
    std::vector<std::pair<Actors::CItemDrops::Key, std::array<float, 3>>> m_shifts;
    std::vector<PickupMessage> m_pickups;
    std::vector<Removal> m_removals;
    std::vector<std::pair<uint16_t, std::vector<SaveData>>> m_storageDrops;
};

// A cell store of whole pages, as a chunk block holds one: a page of it costs memory only once written.
class PageStore {
public:
    PageStore() : m_pages(static_cast<uint8_t*>(Util::AllocatePages(Physics::kCellStoreBytes))) {}
    // The size must be the one passed to AllocatePages.
    ~PageStore() { Util::FreePages(m_pages, Physics::kCellStoreBytes); }
    // A copy would free the same pages twice. Deleting it also leaves the class without a move, so
    // TestChunk can't be copied or moved and the addresses its chunk was given stay valid.
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;
    uint8_t* data() const { return m_pages; }

private:
    uint8_t* m_pages;
};

// Every cell of a chunk in CellIndex order.
inline std::vector<BlockCell> CellsOf(const Physics::CPhysicsChunk& chunk)
{
    // Sized in full up front, because the fixed-extent span below requires exactly kChunkCells
    // elements.
    std::vector<BlockCell> cells(kChunkCells);
    chunk.m_cells.CopyTo(std::span<BlockCell, kChunkCells>(cells));
    return cells;
}

// One chunk column with its arrays.
struct TestChunk {
    explicit TestChunk(const Math::VectorInt3& key = {0, 0, 0})
        : snapshot(Physics::kSnapshotEntries),
          chunk(std::make_unique<Physics::CPhysicsChunk>(store.data(), snapshot.data(), &owner, key))
    {
    }

    // Writes the cell as it is, with no side effect.
    void Set(int lx, int ly, int lz, uint16_t id, uint8_t data = 0x20, uint8_t flags = 0)
    {
        // BlockCell takes flags, data, id, the reverse of this method's last three parameters:
        // Set(1, 2, 3, id) stores {0, 0x20, id}.
        chunk->StoreCell(MakeCellIndex(lx, ly, lz), BlockCell{flags, data, id});
    }
    BlockCell At(int lx, int ly, int lz) const { return chunk->ReadCell(MakeCellIndex(lx, ly, lz)); }
    std::vector<BlockCell> Cells() const { return CellsOf(*chunk); }

    // The order of these members matters: the chunk is built last, from pointers into the three
    // above it, and destroyed first, while they still exist. The snapshot must not be resized
    // afterwards, as that could move its data.
    RecordingOwner owner;
    PageStore store;
    std::vector<uint32_t> snapshot;
    std::unique_ptr<Physics::CPhysicsChunk> chunk;
};

// The item list every world test reads block types from.
class ItemListEnvironment {
public:
    static const Actors::CItemList& Get()
    {
        // Built on the first call only and never deleted, so the list outlives every test and
        // static object that may still read it.
        static Actors::CItemList* s_list = [] {
            auto* list = new Actors::CItemList();
            list->Init();
            // Comes after Init, so the list is not reachable through the global before it is set
            // up.
            Actors::SetItemList(list);
            return list;
        }();
        return *s_list;
    }
};

class ChunkTest : public testing::Test {
protected:
    // Runs after the fixture's constructor, so members of a derived fixture are built before this
    // call loads the list. A derived class that overrides SetUp must call this one.
    void SetUp() override { ItemListEnvironment::Get(); }
};

}  // namespace WorldTest
