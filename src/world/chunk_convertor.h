#pragma once
// The chunk convertor: a world whose universe file says its chunk files are not yet in the current format hands it
// every chunk file it has. Each file is read through the convertor's own chunk file, its item drops gathered into
// the convertor's own drop collection, and written back whole in the current layout: the sections in their order,
// a chunk state in the header, repeated sections merged (the last block stream, each cell's last growth and storage
// record, each live drop once by its key, every creature). A file that cannot be read is left to the chunk file's
// own refusal (set aside, the chunk generated anew) and nothing is written in its place. Main thread.

#include <string>
#include <vector>

#include "world/chunk_file.h"
#include "world/chunk_records.h"
#include "world/chunk_stores.h"
#include "world/item_drops.h"

namespace Multiverse {

class CChunkConvertor final : private IChunkDropRecords, private IChunkLostRecords {
public:
    CChunkConvertor();
    ~CChunkConvertor() override = default;
    CChunkConvertor(const CChunkConvertor&) = delete;
    CChunkConvertor& operator=(const CChunkConvertor&) = delete;

    // True when the file was read and written back in the current layout.
    bool Convert(const std::u16string& path);

private:
    void CollectItemDrops(std::vector<ItemDropRecord>& out) const override;
    void RestoreLost(const LostRecord& record) override;
    void CollectLosts(std::vector<LostRecord>& out) const override;
    void Clear();

    Actors::CItemDrops::Store m_drops;
    CChunkFile m_file;
    std::vector<uint32_t> m_words;
    Physics::CCellMap<BlockGrowthData> m_growth;
    Physics::CCellMap<Actors::BlockStorageData> m_storages;
    std::vector<LostRecord> m_losts;
};

// The process's one convertor, built on first use.
CChunkConvertor& GetChunkConvertor();

}  // namespace Multiverse
