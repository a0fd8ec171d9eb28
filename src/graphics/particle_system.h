#pragma once
// GPU particles. An emitter owns a buffer of particle states that its material's shaders read and write, and an
// index-only mesh of one quad per particle; the CPU keeps only the emitter's clock. The particle system is the
// registry of live emitters: it advances their clocks once a frame and lets the particle effect draw them.
//
// The registry's map is guarded by its reader/writer lock: exclusive to add or remove an emitter and for the
// per-frame update walk, shared for the count and the drawing walk, all on the main thread. An emitter created as
// a job makes its GPU objects on the chunk thread through that thread's builder; the main thread learns of the
// job's end only by polling its task once per update.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "core/async_task.h"
#include "core/game_object.h"
#include "graphics/mesh_data.h"

namespace Graphics {

class CGraphicsBuilder;
class CMaterial;
class CVkMeshRenderer;
class CVkUAVBuffer;

class CParticleEmitter : public CGameObject {
public:
    static constexpr uint32_t kParticleBytes = 60;
    // Runs a builder job on the chunk thread and hands back its future; the application installs the game
    // loader's.
    using BuilderJob = std::function<uint64_t(CGraphicsBuilder*)>;
    using JobSubmitter = std::function<std::future<uint64_t>(BuilderJob)>;
    static void SetJobSubmitter(JobSubmitter submitter);

    // Takes the next id; makes the GPU objects at once, or as a job on the chunk thread.
    void Init() override;
    // After a direct creation: the buffer's views, and the renderer drops its upload buffers.
    void Load() override;
    // The clock: a just-finished creation job is completed, an expired emitter leaves the system.
    void Update() override;
    void Reset() override;
    void Release() override;

    // The particle buffer, the index-only quad mesh and its renderer, on the builder's list when one is given.
    void CreateGpuBuffers(CGraphicsBuilder* pBuilder);
    // Ready to draw: active, and when created as a job, its job has finished and been completed.
    bool Drawable();

    uint64_t m_id = 0;
    uint32_t m_particleCount = 0;
    uint8_t m_createAsJob = 0;
    uint8_t m_active = 0;
    uint8_t m_looping = 0;
    float m_delay = 0.0f;
    float m_lifetime = 0.0f;
    float m_elapsed = 0.0f;
    CAsyncTask<uint64_t> m_creationTask;
    CMeshData m_mesh{this};
    CVkMeshRenderer* m_renderer = nullptr;
    CVkUAVBuffer* m_particleBuffer = nullptr;
    CMaterial* m_material = nullptr;

private:
    void CompleteCreation();

    bool m_onHeap = false;
};

class CParticleSystem : public IObject {
public:
    static CParticleSystem& Get();

    uint64_t NextId() { return m_nextId.fetch_add(1) + 1; }
    void Register(CParticleEmitter* pEmitter);
    // An emitter leaving during the update walk is erased when the walk ends.
    void Unregister(uint64_t id);
    // Every registered emitter's Update, in map order.
    void Update() override;
    uint32_t Count() const;
    // The drawing walk, under the shared lock.
    void ForEach(const std::function<void(CParticleEmitter&)>& function) const;

private:
    CParticleSystem();

    std::atomic<uint64_t> m_nextId{0};
    mutable std::shared_mutex m_lock;
    std::unordered_map<uint64_t, CParticleEmitter*> m_emitters;
    bool m_walking = false;
    std::vector<uint64_t> m_leaving;
};

}  // namespace Graphics
