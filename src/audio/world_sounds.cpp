/*
 * Connects the world's sound requests to the audio engine's pools and block ambience. One-shot
 * sounds go straight to a pool, while tracked chunks are wrapped in views that the ambience reads
 * through its own interface, under its lock.
 */
#include "audio/world_sounds.h"

#include <mutex>

#include "audio/vosk_audio.h"
#include "world/world_chunk.h"

namespace Audio {

namespace {

Math::Vector4 PointOf(const float position[3])
{
    return {position[0], position[1], position[2], 1.0f};
}

}  // namespace

Math::VectorInt3 CAmbientWorldChunk::ChunkKey() const
{
    return m_chunk->m_physics.m_key;
}

Math::VectorInt3 CAmbientWorldChunk::ChunkOrigin() const
{
    return m_chunk->m_physics.m_origin;
}

// Packs the cell into the low 16 bits and the id into the high 16: cell 5 with id 3 arrives as
// 0x00030005.
void CAmbientWorldChunk::ForEachSourceBlock(const std::function<void(uint32_t)>& function) const
{
    m_chunk->m_physics.m_sourceBlocks.ForEachShared([&](uint16_t cell, uint16_t id) {
        function(static_cast<uint32_t>(cell) | static_cast<uint32_t>(id) << 16);
    });
}

void CWorldSounds::PlayBlock(uint16_t blockId, const float position[3])
{
    m_audio.m_blocksPool.PlayBreak(blockId, PointOf(position));
}

void CWorldSounds::PlayPickup(const float position[3])
{
    m_audio.m_blocksPool.PlayPickup(PointOf(position));
}

bool CWorldSounds::PlayWaterFlow(const float position[3])
{
    return m_audio.m_liquidPool.PlayFlow(PointOf(position));
}

bool CWorldSounds::LacksTrackedChunks()
{
    CAudioBlockAmbience& ambience = m_audio.m_ambience;
    std::shared_lock lock(ambience.m_lock);
    for (const IAmbientChunk* pChunk : ambience.m_watched) {
        if (pChunk != nullptr) {
            return false;
        }
    }
    return true;
}

void CWorldSounds::TrackChunks(Multiverse::CWorldChunk* const (&chunks)[16])
{
    CAudioBlockAmbience& ambience = m_audio.m_ambience;
    ambience.AgeElements();
    std::scoped_lock lock(ambience.m_lock);
    // Indexes the 16 passed chunks by the number of views, so kWatchedChunks must not exceed 16.
    for (size_t i = 0; i < m_views.size(); ++i) {
        m_views[i].m_chunk = chunks[i];
        // An empty slot is published as null, because a view without a chunk would dereference a
        // null pointer when asked for its key.
        ambience.m_watched[i] = chunks[i] != nullptr ? &m_views[i] : nullptr;
    }
}

// Obtaining the engine object here makes it complete before the sounds object, so it is also
// destroyed after it.
CWorldSounds& WorldSounds()
{
    static CWorldSounds sounds(CVoskAudio::Get());
    return sounds;
}

}  // namespace Audio
