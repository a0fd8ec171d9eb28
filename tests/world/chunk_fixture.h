#pragma once
// A physics chunk over its own cell and snapshot arrays, with the item list loaded and an owner that records what
// the chunk asks of the world.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "world/physics_chunk.h"

namespace WorldTest {

class RecordingOwner : public Physics::IChunkOwner {
public:
    struct Drop {
        uint32_t itemId;
        uint8_t count;
        uint16_t cell;
        float position[3];
    };

    bool IsHost() const override { return m_host; }
    bool HasNetworkEndpoint() const override { return m_network; }
    void RequestSolidMesh() override { ++m_solidRequests; }
    void RequestLiquidMesh() override { ++m_liquidRequests; }
    void SetFluidPending() override { ++m_fluidPending; }
    void SpawnBlockDrop(uint32_t itemId, uint8_t count, uint16_t cell, const float position[3]) override
    {
        m_drops.push_back({itemId, count, cell, {position[0], position[1], position[2]}});
    }
    void PushBlockChange(const Multiverse::BlockChange& change) override { m_changes.push_back(change); }
    void ForEachPawnBox(const std::function<bool(const Physics::ActorBox&)>& fn) const override
    {
        for (const Physics::ActorBox& box : m_pawns) {
            if (!fn(box)) {
                return;
            }
        }
    }
    void OnStorageRemoved(uint16_t cell, const Actors::BlockStorageData&, const Physics::PlayerSet& viewers) override
    {
        m_storageRemovals.push_back({cell, viewers.size()});
    }
    void OnTerminalRemoved(uint16_t cell, const Physics::PlayerSet& users) override
    {
        m_terminalRemovals.push_back({cell, users.size()});
    }
    void OnSourceBlockChanged(uint16_t cell, uint16_t, uint16_t newId) override
    {
        m_sourceChanges.push_back({cell, newId});
    }

    bool m_host = true;
    bool m_network = true;
    int m_solidRequests = 0;
    int m_liquidRequests = 0;
    int m_fluidPending = 0;
    std::vector<Drop> m_drops;
    std::vector<Multiverse::BlockChange> m_changes;
    std::vector<Physics::ActorBox> m_pawns;
    std::vector<std::pair<uint16_t, size_t>> m_storageRemovals;
    std::vector<std::pair<uint16_t, size_t>> m_terminalRemovals;
    std::vector<std::pair<uint16_t, uint16_t>> m_sourceChanges;
};

// One chunk column with its arrays.
struct TestChunk {
    explicit TestChunk(const Math::VectorInt3& key = {0, 0, 0})
        : cells(kChunkCells), snapshot(Physics::kSnapshotEntries),
          chunk(std::make_unique<Physics::CPhysicsChunk>(cells.data(), snapshot.data(), &owner, key))
    {
    }

    void Set(int lx, int ly, int lz, uint16_t id, uint8_t data = 0x20, uint8_t flags = 0)
    {
        cells[MakeCellIndex(lx, ly, lz)] = BlockCell{flags, data, id};
    }
    const BlockCell& At(int lx, int ly, int lz) const { return cells[MakeCellIndex(lx, ly, lz)]; }

    RecordingOwner owner;
    std::vector<BlockCell> cells;
    std::vector<uint32_t> snapshot;
    std::unique_ptr<Physics::CPhysicsChunk> chunk;
};

// The item list every world test reads block types from.
class ItemListEnvironment {
public:
    static const Actors::CItemList& Get()
    {
        static Actors::CItemList* s_list = [] {
            auto* list = new Actors::CItemList();
            list->Init();
            Actors::SetItemList(list);
            return list;
        }();
        return *s_list;
    }
};

class ChunkTest : public testing::Test {
protected:
    void SetUp() override { ItemListEnvironment::Get(); }
};

}  // namespace WorldTest
