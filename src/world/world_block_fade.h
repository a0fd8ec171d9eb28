#pragma once
// Blocks just removed as a group (a felled tree's leaves) fade out over half a second as textured cubes, and a
// completion function runs for each when its time is up. Every fading block is one instance of one instanced draw.
//
// The instances are written into the mesh's own array by AddFade on any thread; each frame the live ones are copied
// into the renderer's instance buffer of that frame (two buffers alternate), so nothing writes a buffer the GPU may
// still be reading.
//
// Threads: AddFade on pool workers; Update and Render on the main thread. The fade lock guards the counters, the
// time and the instance array; the record queue has its own lock; a completion function runs with neither held.

#include <cstdint>
#include <functional>
#include <shared_mutex>

#include "core/game_object.h"
#include "core/hash_name.h"
#include "core/locked_queue.h"
#include "core/math_types.h"
#include "graphics/mesh_data.h"

namespace Graphics {
class CMeshRenderer;
}

namespace Multiverse {

// One fading block: its centre, the tile origins of its six faces (-X, +X, -Y, +Y, -Z, +Z) and its start time.
struct FadeInstance {
    float m_centre[3];
    float m_tiles[6][2];
    float m_start;
};
static_assert(sizeof(FadeInstance) == 64);

class CWorldBlockFade : public CGameObject {
public:
    using Completion = std::function<void(const float centre[3])>;

    static constexpr int32_t kCapacity = 256;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr uint64_t kMaterialKey = HashName(std::string_view("world_block_fade_out"));

    struct FadeRecord {
        uint8_t m_counted = 0;
        float m_centre[3] = {};
        float m_start = 0.0f;
        Completion m_done;
    };

    CWorldBlockFade() : m_records(nullptr) {}
    ~CWorldBlockFade() override = default;

    void Init() override;
    void Load() override;
    void Reset() override;
    void Update() override;
    void Render() override;
    void Release() override;

    void AddFade(const Math::VectorInt3& position, uint16_t blockId, Completion done);
    // Update's work at a given time.
    void Advance(float time);

    // Read under the fade lock.
    int32_t LiveCount() const;
    int32_t EndIndex() const;
    FadeInstance InstanceAt(int32_t index) const;

    Graphics::CMeshRenderer* m_renderer = nullptr;

private:
    FadeInstance* Instances() const { return reinterpret_cast<FadeInstance*>(m_mesh.m_instances); }

    mutable std::shared_mutex m_lock;
    int32_t m_end = 0;
    int32_t m_live = 0;
    float m_time = 0.0f;
    CLockedQueue<FadeRecord> m_records;
    Graphics::CMeshData m_mesh{this};
};

}  // namespace Multiverse
