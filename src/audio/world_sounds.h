#pragma once
// What the world hears through the audio engine: the sound of a placed or broken block, an item picked up, water
// flowing near the local player, and the chunks around that player whose beacons and terminals hum. The game layer
// installs it into the world it runs.
//
// Threads: the world calls from its block-change, chunk-message and world-client threads; the pools take their own
// mutexes, and the tracked chunks are written under the block ambience's lock, which its walk also holds.

#include <array>
#include <cstdint>

#include "audio/audio_block_ambience.h"
#include "world/world_links.h"

namespace Audio {

class CVoskAudio;

// A world chunk as the block ambience reads it: its key, origin and beacons and terminals.
class CAmbientWorldChunk final : public IAmbientChunk {
public:
    Math::VectorInt3 ChunkKey() const override;
    Math::VectorInt3 ChunkOrigin() const override;
    void ForEachSourceBlock(const std::function<void(uint32_t)>& function) const override;

    const Multiverse::CWorldChunk* m_chunk = nullptr;
};

class CWorldSounds final : public Multiverse::IWorldSounds {
public:
    explicit CWorldSounds(CVoskAudio& audio) : m_audio(audio) {}

    // The break sound of the block's type.
    void PlayBlock(uint16_t blockId, const float position[3]) override;
    void PlayPickup(const float position[3]) override;
    bool PlayWaterFlow(const float position[3]) override;
    bool LacksTrackedChunks() override;
    void TrackChunks(Multiverse::CWorldChunk* const (&chunks)[16]) override;

private:
    CVoskAudio& m_audio;
    // One view per tracked slot; rewritten only under the ambience's lock.
    std::array<CAmbientWorldChunk, CAudioBlockAmbience::kWatchedChunks> m_views;
};

// The engine object's sounds for the world.
CWorldSounds& WorldSounds();

}  // namespace Audio
