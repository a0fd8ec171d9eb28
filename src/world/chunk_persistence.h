#pragma once
// The persistence jobs of one physics chunk: keeping its coded copy of the cells current for chunk requests,
// decoding a loaded file or received chunk data into the cells, and saving the chunk when its world chunk is released.
// The chunk's coder (and with it the chunk file) lives here, beside the physics chunk it serves.
//
// Threads: RequestEncode runs on the host's network thread and starts EncodeBlocks as a task of its own thread
// (std::launch::async: a deferred task would never run, as the result is only ever polled with a zero wait);
// DecodeBlocks runs on the chunk thread or the generation job; SaveOnRelease on the releasing thread. Encoding holds
// the chunk's cell lock exclusively, decoding holds it shared; the encode task is replaced only under its own lock.

#include <cstdint>
#include <functional>

#include "world/chunk_coding.h"
#include "world/chunk_records.h"

namespace Physics {
class CPhysicsChunk;
}

namespace Multiverse {

// What releasing a chunk does to the creatures it holds (the creature code fills it in).
class IChunkActorRelease {
public:
    virtual ~IChunkActorRelease() = default;
    // Every creature of the chunk leaves the world with it.
    virtual void DeregisterLosts() = 0;
};

// The chunk's item drops travel with the chunk's own drop store; its creatures through the records and release
// the creature code hands in.
class CChunkPersistence final : public IChunkCodingOwner, public IChunkDropRecords {
public:
    explicit CChunkPersistence(Physics::CPhysicsChunk& chunk, IChunkLostRecords* pLosts = nullptr,
                               IChunkActorRelease* pRelease = nullptr);
    ~CChunkPersistence() override;
    CChunkPersistence(const CChunkPersistence&) = delete;
    CChunkPersistence& operator=(const CChunkPersistence&) = delete;

    // True when the coded words match the cells; otherwise starts (or keeps waiting for) an encoding task.
    bool RequestEncode();
    // Rebuilds the words from the cells under the cell lock; false when nothing had changed.
    bool EncodeBlocks();
    // Writes the loaded words into the cells (with every block's side effects) and takes the stored state.
    void DecodeBlocks();
    // Unregisters the chunk and drops its removed creatures; on the host, a live chunk is saved to its file. Then
    // its drops are cleared and its creatures leave the world. Answers false only when a save was due and failed
    // (the failure is logged).
    bool SaveOnRelease(bool save);
    // Loads the chunk's file at generation time: true when it was found, read and decoded.
    bool LoadSavedChunk();

    // IChunkCodingOwner
    void WriteDecodedCell(uint32_t cell, uint32_t value) override;
    void RestoreGrowth(uint16_t cell, const BlockGrowthData& growth) override;
    void RestoreStorage(uint16_t cell, const Actors::BlockStorageData& storage) override;
    void RestoreItemDrop(const ItemDropRecord& record) override;
    void RestoreLost(const LostRecord& record) override;
    void SetDropSerial(uint16_t serial) override;
    // IChunkDropRecords
    void CollectItemDrops(std::vector<ItemDropRecord>& out) const override;

    CChunkCoding m_coding;
    // Removes the chunk from the block store while the store still holds this chunk under its key (the store's
    // Unregister, under its map lock); set by the world chunk.
    std::function<void(const Physics::CPhysicsChunk&)> m_unregister;

private:
    void EncodeLocked();

    Physics::CPhysicsChunk& m_chunk;
    IChunkLostRecords* m_losts;
    IChunkActorRelease* m_release;
};

}  // namespace Multiverse
