#pragma once
// The chunk file: one file per played chunk column under the world's "/regions/" folder, a sequence of tagged
// sections (header, coded blocks, growth records, storages, item drops, creatures). One thread uses a chunk file at
// a time; it has no lock of its own.
//
// A file is read whole and checked before anything is taken from it: every count against the bytes left, the
// block stream against the 65,536 cells it must decode to. A file that fails is refused with a log line and set
// aside (renamed, never overwritten), and nothing of it reaches the chunk, which is then generated afresh.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "world/chunk_records.h"
#include "world/chunk_stores.h"

namespace Multiverse {

// The chunk part of a chunk-data message, as the message reader hands it over.
struct ChunkPayload {
    std::span<const uint8_t> m_blockBytes;  // the coded words, little-endian, 4 bytes each
    bool m_hasDrops = false;
    std::span<const ItemDropRecord> m_drops;
    bool m_hasLosts = false;
    std::span<const LostRecord> m_losts;
};

class CChunkFileBase {
public:
    virtual ~CChunkFileBase() = default;
    virtual bool LoadFromPacket(const ChunkPayload& payload) = 0;
    virtual bool Load(const std::u16string& path) = 0;
    virtual bool Load(const Math::VectorInt3& key) = 0;
    virtual bool Save(const std::u16string& path) = 0;
    virtual bool Save(const Math::VectorInt3& key) = 0;
};

class CChunkFile final : public CChunkFileBase {
public:
    enum Tag : uint16_t {
        kTagHeader = 0,
        kTagBlocks = 1,
        kTagGrowth = 2,
        kTagDrops = 3,
        kTagLosts = 4,
        kTagStorages = 5,
    };
    static constexpr size_t kMaxWords = 0xFFFF;        // the block section's count is 16 bits
    static constexpr size_t kMaxCellRecords = 0xFFFF;  // growth and storage sections
    static constexpr size_t kMaxActorRecords = 0xFF;   // drop and creature sections
    // Far above anything a chunk can hold; a larger file is not a chunk file.
    static constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

    CChunkFile() = default;
    ~CChunkFile() override = default;
    CChunkFile(const CChunkFile&) = delete;
    CChunkFile& operator=(const CChunkFile&) = delete;

    // The blocks of a chunk-data message: false (nothing taken) for an empty block part or one whose words do not
    // decode to exactly one chunk; else the words, then the drops and creatures it carries.
    bool LoadFromPacket(const ChunkPayload& payload) override;
    // False when the file is absent or unreadable, or refused as cut short or corrupt (then it is set aside).
    bool Load(const std::u16string& path) override;
    bool Load(const Math::VectorInt3& key) override;
    // Writes the file through the atomic save; false (with a log line, the previous file kept) when it could not
    // be written or the block stream does not fit its section.
    bool Save(const std::u16string& path) override;
    bool Save(const Math::VectorInt3& key) override;

    // The played world's folder + "/regions/r" + X/8 + "_" + Y/8 + "_" + Z/8 + "/" + X + "_" + Y + "_" + Z + ".chk",
    // the divisions truncating toward zero. Creates the regions and region folders when they are missing.
    static std::u16string MakePath(const Math::VectorInt3& key);
    static std::u16string MakePath(const std::u16string& worldFolder, const Math::VectorInt3& key);
    // Whether a file name is one MakePath gives ("-1_0_-9.chk"): not a copy kept beside one ("….chk.bad") nor an
    // unfinished save ("….chk.saving").
    static bool IsChunkFileName(std::string_view name);

    uint16_t m_dropSerial = 0;
    uint8_t m_fileState = 255;
    PlayTimeStamp m_playTime;
    std::function<void(uint16_t, const BlockGrowthData&)> m_onGrowth;
    std::function<void(uint16_t, const Actors::BlockStorageData&)> m_onStorage;
    std::function<void(const ItemDropRecord&)> m_onItemDrop;
    std::function<void(const LostRecord&)> m_onLost;
    std::vector<uint32_t>* m_codingWords = nullptr;
    const Physics::CCellMap<BlockGrowthData>* m_growthSource = nullptr;
    const Physics::CCellMap<Actors::BlockStorageData>* m_storageSource = nullptr;
    const IChunkDropRecords* m_dropSource = nullptr;
    const IChunkLostRecords* m_lostSource = nullptr;

    // The bytes Save writes, built in memory; false when the block stream is too long for its section.
    bool BuildFile(std::vector<uint8_t>& out);
};

}  // namespace Multiverse
