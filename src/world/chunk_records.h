#pragma once
// The records a chunk file and a chunk-data payload carry beside the coded blocks, and what the chunk's item drops
// and creatures must offer for saving and loading. Drops and creatures are copied whole as their owners define
// them; this side only moves the bytes.

#include <array>
#include <cstdint>
#include <vector>

#include "world/chunk_stores.h"

namespace Multiverse {

// One item lying in the world, as stored (Actors::CItemDrops::SaveData).
using ItemDropRecord = std::array<uint8_t, 50>;
// The key of an item lying in the world, as stored and sent (Actors::CItemDrops::Key).
using DropKeyRecord = std::array<uint8_t, 14>;
// One creature, as stored (Actors::LostSaveData).
using LostRecord = std::array<uint8_t, 36>;

// One block of a group of placements (a sapling-grown tree): coordinates relative to the sending chunk, x and z
// possibly naming a neighbour's cell (14 bytes on the wire: u16 id, then three i32).
struct BlockPlaceRecord {
    uint16_t m_blockId = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_z = 0;
    friend bool operator==(const BlockPlaceRecord&, const BlockPlaceRecord&) = default;
};

struct GrowthEntry {
    uint16_t m_cell = 0;
    BlockGrowthData m_growth;
};

struct StorageEntry {
    uint16_t m_cell = 0;
    Actors::BlockStorageData m_storage;
};

// The chunk's item drops as the chunk file saves them: the whole store copied under one hold of its lock, so the
// records saved are one consistent view.
class IChunkDropRecords {
public:
    virtual ~IChunkDropRecords() = default;
    virtual void CollectItemDrops(std::vector<ItemDropRecord>& out) const = 0;
};

// The chunk's creatures as the coder and the chunk file reach them (the creature code fills it in); collecting copies
// the whole map under one hold of its lock.
class IChunkLostRecords {
public:
    virtual ~IChunkLostRecords() = default;
    virtual void RestoreLost(const LostRecord& record) = 0;
    virtual void CollectLosts(std::vector<LostRecord>& out) const = 0;
};

// The play-time stamp of the universe and of every chunk-file header: fraction of the current second, 4 reserved
// bytes, whole seconds.
struct PlayTimeStamp {
    float m_fraction = 0.0f;
    uint32_t m_reserved = 0;
    uint64_t m_seconds = 0;

    friend bool operator==(const PlayTimeStamp&, const PlayTimeStamp&) = default;
};
static_assert(sizeof(PlayTimeStamp) == 16);

}  // namespace Multiverse
