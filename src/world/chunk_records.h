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
// One creature, as stored (Actors::LostSaveData).
using LostRecord = std::array<uint8_t, 36>;

struct GrowthEntry {
    uint16_t m_cell = 0;
    BlockGrowthData m_growth;
};

struct StorageEntry {
    uint16_t m_cell = 0;
    Actors::BlockStorageData m_storage;
};

// The chunk's item drops and creatures as the coder and the chunk file reach them. Each collect call copies its
// whole store under one hold of the store's lock, so the records saved are one consistent view.
class IChunkActorRecords {
public:
    virtual ~IChunkActorRecords() = default;
    virtual void RestoreItemDrop(const ItemDropRecord& record) = 0;
    virtual void RestoreLost(const LostRecord& record) = 0;
    virtual uint16_t GetDropSerial() const = 0;
    virtual void SetDropSerial(uint16_t serial) = 0;
    virtual void CollectItemDrops(std::vector<ItemDropRecord>& out) const = 0;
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
