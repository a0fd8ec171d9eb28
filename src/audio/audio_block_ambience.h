#pragma once
// The hum of source blocks (beacons and terminals). Rather than a sound per block, four looping emitters per source
// kind move, frame by frame, to the source blocks nearest the camera. The world client names up to 16 watched chunks
// around the local player and ages the emitters once per pass; the ambience walks one watched chunk per frame,
// offers each of its source blocks to the emitters, and silences an emitter whose block has not been offered again
// for 16 passes.
//
// Threads: the ambience's lock guards the watched-chunk table between the world client (writer) and the walk;
// a chunk's own source-block list is read under that chunk's shared lock; emitter ages are atomic because the
// world client raises them from its own pass while the walk resets them. Everything else runs on the main thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <shared_mutex>

#include "audio/audio_droplet.h"
#include "core/math_types.h"
#include "core/object.h"

namespace Audio {

// What the ambience reads of a watched chunk.
class IAmbientChunk {
public:
    virtual ~IAmbientChunk() = default;
    virtual Math::VectorInt3 ChunkKey() const = 0;
    // The chunk's origin in world block coordinates.
    virtual Math::VectorInt3 ChunkOrigin() const = 0;
    // Calls the function with each source-block entry {low 16 bits cell index, high 16 bits block id}, in list
    // order, under the list's shared lock.
    virtual void ForEachSourceBlock(const std::function<void(uint32_t)>& function) const = 0;
};

class CBlockAmbientElement : public CAudioDroplet {
public:
    static constexpr uint16_t kNoCell = 0xFFFF;

    CBlockAmbientElement() : CAudioDroplet(kAmbientElementConfig) {}

    // Age 0, the block forgotten, the source stopped.
    void Reset() override;
    // Free for any other block: distance the largest float, no cell, chunk 0.
    void ForgetBlock();

    std::atomic<uint32_t> m_age{0};
    float m_distanceSq = std::numeric_limits<float>::max();
    uint16_t m_cellIndex = kNoCell;
    Math::VectorInt3 m_chunk{};
};

class CBlockAmbientPool : public IObject {
public:
    static constexpr uint32_t kPerKind = 4;
    static constexpr uint32_t kKinds = 2;
    static constexpr uint32_t kMaxAge = 16;  // an emitter older than this lost its block

    // Binds elements 0-3 to "ambience_source_block" and 4-7 to "ambience_beacon".
    void Init() override;
    void Reset() override;
    // Silences emitters whose block is gone, then sets every element's volume and updates its source.
    void Update() override;
    void Release() override;

    // Offers a source block to the emitters of its kind; true when an emitter holds it afterwards. Ids without a
    // block type in the running universe's item list, and types that are no source, are ignored.
    bool Offer(const Math::Vector4& centre, const Math::VectorInt3& chunk, uint16_t cellIndex, uint16_t blockId,
               float distanceSq);
    // One pass of the world client: every age of 16 or less goes up by one.
    void AgeElements();

    std::array<CBlockAmbientElement, kPerKind * kKinds> m_elements;
};

class CAudioBlockAmbience : public IObject {
public:
    static constexpr uint32_t kWatchedChunks = 16;

    void Init() override;
    // Clears the watched chunks (nothing hums until the world client fills them again) and resets the emitters.
    void Reset() override;
    // Walks the next watched chunk around the frame's camera, then updates the emitters.
    void Update() override;
    void Release() override;

    // The world client's side: replaces the watched chunks (null = an empty slot) and ages the emitters.
    void SetWatchedChunks(const std::array<const IAmbientChunk*, kWatchedChunks>& chunks);
    void AgeElements() { m_pool.AgeElements(); }

    uint32_t m_index = 0;
    std::shared_mutex m_lock;
    CBlockAmbientPool m_pool;
    std::array<const IAmbientChunk*, kWatchedChunks> m_watched{};

private:
    // Offers each source block of the chunk with its squared distance from the camera.
    void WalkChunk(const IAmbientChunk& chunk, const Math::Vector4& cameraPosition);
};

}  // namespace Audio
