/*
 * Moves one chunk's cells between memory and a coded word stream, and that stream to and from the
 * chunk's file. Encoding runs cell by cell into m_coding, either on a task that RequestEncode
 * starts and later calls poll, or directly while the chunk is being released. Loading goes the
 * other way: the coder reads the file, then calls back into this object for each cell. The chunk's
 * m_encodeNeeded flag ties both paths together: zero means the words still match the cells, so
 * encoding can be skipped.
 */
#include "world/chunk_persistence.h"

#include <future>
#include <mutex>
#include <shared_mutex>

#include "world/physics_chunk.h"

namespace Multiverse {

CChunkPersistence::CChunkPersistence(Physics::CPhysicsChunk& chunk, IChunkLostRecords* pLosts,
                                     IChunkActorRelease* pRelease)
    : m_chunk(chunk), m_losts(pLosts), m_release(pRelease)
{
    // The coder keeps this raw pointer for its callbacks, which holds because the object can be
    // neither copied nor moved.
    m_coding.m_codingOwner = this;
}

CChunkPersistence::~CChunkPersistence()
{
    // A running encoding writes into m_coding: it must end before the coder goes.
    std::unique_lock lock(m_chunk.m_encodeTaskLock);
    // Waiting on a future without a task is undefined, hence the valid() test. The wait may hold
    // the task lock because EncodeBlocks takes just the cell lock.
    if (m_chunk.m_encodeTask.m_future.valid()) {
        m_chunk.m_encodeTask.m_future.wait();
    }
}

// The caller holds the cell lock exclusively, so no writer under that lock can slip in a change
// between reading its cell and clearing the flag at the end.
void CChunkPersistence::EncodeLocked()
{
    m_coding.Reset();
    for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
        m_coding.EncodeCell(m_chunk.ReadCell(cell));
    }
    m_coding.Flush();
    m_chunk.m_encodeNeeded.store(0);
}

bool CChunkPersistence::EncodeBlocks()
{
    if (m_chunk.m_encodeNeeded.load() == 0) {
        return false;
    }
    std::unique_lock lock(m_chunk.m_cellLock);
    EncodeLocked();
    return true;
}

// Meant to be called again until it answers true. The call that starts a task usually answers
// false, since the flag clears when the encoding ends; a later call then finds it zero.
bool CChunkPersistence::RequestEncode()
{
    if (m_chunk.m_encodeNeeded.load() == 0) {
        return true;
    }
    {
        std::shared_lock lock(m_chunk.m_encodeTaskLock);
        // A valid future that is no longer pending has finished, so a flag set again since then
        // gets a new task in its place.
        if (m_chunk.m_encodeTask.m_future.valid() && m_chunk.m_encodeTask.Poll() == CAsyncTask<bool>::kPending) {
            return false;
        }
    }
    {
        std::unique_lock lock(m_chunk.m_encodeTaskLock);
        m_chunk.m_encodeTask.Assign(std::async(std::launch::async, [this] { return EncodeBlocks(); }));
    }
    return m_chunk.m_encodeNeeded.load() == 0;
}

void CChunkPersistence::DecodeBlocks()
{
    std::shared_lock lock(m_chunk.m_cellLock);
    m_coding.DecodeLZW([this](uint32_t cell, uint32_t value) { WriteDecodedCell(cell, value); });
    // Still not loaded, so nothing else touches the cells, as compacting asks.
    m_chunk.m_cells.Compact(false);
    // Stored after the cells are written, so a thread that sees the new state finds the cells
    // filled.
    m_chunk.m_state.store(m_coding.m_file.m_fileState);
}

bool CChunkPersistence::LoadSavedChunk()
{
    bool loaded = false;
    {
        // This lock must end before DecodeBlocks, which takes the same mutex shared: a thread that
        // already owns it would deadlock.
        std::unique_lock lock(m_chunk.m_cellLock);
        loaded = m_coding.LoadFromFile(m_chunk.m_key);
    }
    if (!loaded) {
        return false;
    }
    DecodeBlocks();
    // The loaded words are the cells' own code: nothing needs encoding until a cell changes.
    m_chunk.m_encodeNeeded.store(0);
    return true;
}

bool CChunkPersistence::SaveOnRelease(bool save)
{
    if (m_unregister) {
        m_unregister(m_chunk);
    }

    uint32_t removed = 0;
    // Queued removals are applied before the save and before the remaining creatures are
    // deregistered.
    while (m_chunk.m_lostRemovals.TryPop(removed)) {
        Physics::IChunkActor* pActor = nullptr;
        m_chunk.m_losts.Erase(removed, pActor);
    }

    bool saved = true;
    if (save && m_chunk.m_state.load() == Physics::kStateLive) {
        // One encoding from the cells as they are now, under the cell lock, then the file from those words.
        {
            // Wait before taking the cell lock: the task needs that lock itself, so waiting with
            // it held would never end.
            std::unique_lock taskLock(m_chunk.m_encodeTaskLock);
            if (m_chunk.m_encodeTask.m_future.valid()) {
                m_chunk.m_encodeTask.m_future.wait();
            }
        }
        {
            std::unique_lock lock(m_chunk.m_cellLock);
            if (m_chunk.m_encodeNeeded.load() != 0) {
                EncodeLocked();
            }
        }
        CChunkFile& file = m_coding.m_file;
        // The file gets pointers to the chunk's own stores, so Save has to run before the drops
        // are cleared below.
        file.m_codingWords = &m_coding.m_words;
        file.m_dropSerial = m_chunk.m_itemDrops.GetSerial();
        file.m_fileState = m_chunk.m_state.load();
        file.m_growthSource = &m_chunk.m_growth;
        file.m_storageSource = &m_chunk.m_storages;
        file.m_dropSource = this;
        file.m_lostSource = m_losts;
        saved = file.Save(CChunkFile::MakePath(m_chunk.m_key));
    }

    m_chunk.m_itemDrops.Clear();
    if (m_release != nullptr) {
        m_release->DeregisterLosts();
    }
    return saved;
}

// The low 16 bits are the block id, the next 8 the data and the top 8 the flags: 0x03200015 gives
// id 21, data 0x20 and flags 3. Flags and data are stored after SetBlock, so the saved values are
// the last written.
void CChunkPersistence::WriteDecodedCell(uint32_t cell, uint32_t value)
{
    const auto data = static_cast<uint8_t>(value >> 16);
    m_chunk.SetBlock(static_cast<uint16_t>(cell), static_cast<uint16_t>(value), data);
    m_chunk.StoreCellFlags(cell, static_cast<uint8_t>(value >> 24));
    m_chunk.StoreCellData(cell, data);
}

void CChunkPersistence::RestoreGrowth(uint16_t cell, const BlockGrowthData& growth)
{
    m_chunk.m_growth.Set(cell, growth);
}

void CChunkPersistence::RestoreStorage(uint16_t cell, const Actors::BlockStorageData& storage)
{
    m_chunk.m_storages.Set(cell, storage);
}

void CChunkPersistence::RestoreItemDrop(const ItemDropRecord& record)
{
    m_chunk.m_itemDrops.Restore(Actors::CItemDrops::SaveData::FromRecord(record));
}

void CChunkPersistence::RestoreLost(const LostRecord& record)
{
    if (m_losts != nullptr) {
        m_losts->RestoreLost(record);
    }
}

void CChunkPersistence::SetDropSerial(uint16_t serial)
{
    m_chunk.m_itemDrops.SetSerial(serial);
}

void CChunkPersistence::CollectItemDrops(std::vector<ItemDropRecord>& out) const
{
    m_chunk.m_itemDrops.CollectSaveData(out);
}

}  // namespace Multiverse
