/*
 * Rewrites a chunk file in place by loading it into memory stores and saving it from them again.
 * One m_file does both: its handlers fill the stores while loading, and its sources hand the same
 * contents back for saving. The stores are shared by all conversions, so they have to be emptied
 * between files.
 */
#include "world/chunk_convertor.h"

#include <mutex>

#include "core/debug_log.h"
#include "core/utf.h"

namespace Multiverse {

CChunkConvertor::CChunkConvertor()
{
    // m_file keeps pointers to this object and its members, so the convertor must stay at one
    // address; copying is deleted.
    m_file.m_codingWords = &m_words;
    m_file.m_onGrowth = [this](uint16_t cell, const BlockGrowthData& growth) { m_growth.Set(cell, growth); };
    m_file.m_onStorage = [this](uint16_t cell, const Actors::BlockStorageData& storage) {
        m_storages.Set(cell, storage);
    };
    m_file.m_onItemDrop = [this](const ItemDropRecord& record) {
        const Actors::CItemDrops::SaveData drop = Actors::CItemDrops::SaveData::FromRecord(record);
        // An empty or fading record is never restored into a chunk; it is not carried over either.
        if (drop.m_valid != 0 && drop.m_count != 0) {
            Actors::CItemDrops::InsertSaveData(m_drops, drop);
        }
    };
    m_file.m_onLost = [this](const LostRecord& record) { RestoreLost(record); };
    m_file.m_growthSource = &m_growth;
    m_file.m_storageSource = &m_storages;
    m_file.m_dropSource = this;
    m_file.m_lostSource = this;
}

CChunkConvertor& GetChunkConvertor()
{
    static CChunkConvertor s_convertor;
    return s_convertor;
}

void CChunkConvertor::Clear()
{
    {
        std::unique_lock lock(m_drops.m_lock);
        m_drops.m_drops.clear();
    }
    m_words.clear();
    m_growth.Clear();
    m_storages.Clear();
    m_losts.clear();
    m_file.m_dropSerial = 0;
    m_file.m_fileState = 255;
}

bool CChunkConvertor::Convert(const std::u16string& path)
{
    Clear();
    // Save runs only when Load succeeded, so a failed read never writes half-filled stores over
    // the file.
    const bool converted = m_file.Load(path) && m_file.Save(path);
    if (converted) {
        DebugLog(kLogInfo, kLogChannelGeneral, "Chunk file %s converted", Util::WideToUtf8(path).c_str());
    }
    // Nothing of one file stays behind to be written into the next.
    Clear();
    return converted;
}

void CChunkConvertor::CollectItemDrops(std::vector<ItemDropRecord>& out) const
{
    std::shared_lock lock(m_drops.m_lock);
    // Whatever out held before is replaced, not added to.
    out.clear();
    out.reserve(m_drops.m_drops.size());
    for (const auto& entry : m_drops.m_drops) {
        out.push_back(entry.second.ToSaveData().ToRecord());
    }
}

void CChunkConvertor::RestoreLost(const LostRecord& record)
{
    m_losts.push_back(record);
}

void CChunkConvertor::CollectLosts(std::vector<LostRecord>& out) const
{
    out = m_losts;
}

}  // namespace Multiverse
