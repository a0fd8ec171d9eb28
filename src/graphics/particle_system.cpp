/*
 * Builds each emitter's particle buffer and quad mesh, either at once or in a submitted job, and
 * keeps the map of registered emitters. Both paths run CreateGpuBuffers; the views and the
 * renderer's Load follow in CompleteCreation, called from Load for a direct creation and from
 * Update for a job. The system's Update drives the emitters' clocks, and an emitter whose time is
 * up unregisters itself from inside that walk.
 */
#include "graphics/particle_system.h"

#include <mutex>

#include "core/aligned_heap.h"
#include "core/frame_context.h"
#include "core/linear_arena.h"
#include "graphics/graphics_builder.h"
#include "graphics/vk_mesh_renderer.h"
#include "graphics/vk_uav_buffer.h"

namespace Graphics {

namespace {

// Empty until SetJobSubmitter runs; an emitter initialised before then is created directly, even
// if it asked for a job.
CParticleEmitter::JobSubmitter& Submitter()
{
    static CParticleEmitter::JobSubmitter s_submitter;
    return s_submitter;
}

constexpr uint32_t kIndicesPerParticle = 6;
constexpr uint32_t kLargestShortIndexCount = 65536;

}  // namespace

void CParticleEmitter::SetJobSubmitter(JobSubmitter submitter)
{
    Submitter() = std::move(submitter);
}

void CParticleEmitter::Init()
{
    m_id = CParticleSystem::Get().NextId();
    if (m_createAsJob == 0 || !Submitter()) {
        // Without a job pool to hand the work to, the emitter is made at once.
        m_createAsJob = 0;
        CreateGpuBuffers(nullptr);
        return;
    }
    m_creationTask.m_done.store(0);
    // The job holds a bare pointer to this emitter, which must stay alive and in place until the
    // job has ended.
    m_creationTask.Assign(Submitter()([this](CGraphicsBuilder* pBuilder) {
        CreateGpuBuffers(pBuilder);
        return uint64_t{0};
    }));
}

void CParticleEmitter::CreateGpuBuffers(CGraphicsBuilder* pBuilder)
{
    m_onHeap = pBuilder != nullptr;
    m_particleBuffer = m_onHeap ? NewAligned<CVkUAVBuffer>() : CLinearArena::Get().New<CVkUAVBuffer>();
    m_particleBuffer->m_elementCount = m_particleCount;
    m_particleBuffer->m_elementSize = kParticleBytes;
    m_particleBuffer->m_builder = pBuilder;

    const uint32_t indexCount = kIndicesPerParticle * m_particleCount;
    m_mesh.m_topology = kTopologyTriangles;
    m_mesh.m_vertexCount = 0;
    m_mesh.m_instanceCapacity = 0;
    m_mesh.m_indexCount = indexCount;
    // The index count decides the width: 10922 particles give 65532 indices of two bytes, the
    // highest value being 43687, while 10923 give 65538 and take four bytes.
    m_mesh.m_indexSize = indexCount < kLargestShortIndexCount ? 2 : 4;
    m_mesh.Init();
    for (uint32_t particle = 0; particle < m_particleCount; ++particle) {
        const uint32_t base = 4 * particle;
        // Two triangles share the edge between corners 1 and 2; particle 1 gets 4, 5, 6 and 5, 7,
        // 6.
        const uint32_t quad[kIndicesPerParticle] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
        for (uint32_t i = 0; i < kIndicesPerParticle; ++i) {
            const size_t at = size_t{particle} * kIndicesPerParticle + i;
            if (m_mesh.m_indexSize == 2) {
                reinterpret_cast<uint16_t*>(m_mesh.m_indices)[at] = static_cast<uint16_t>(quad[i]);
            } else {
                reinterpret_cast<uint32_t*>(m_mesh.m_indices)[at] = quad[i];
            }
        }
    }
    m_renderer = CVkMeshRenderer::Allocate(this, !m_onHeap);
    m_renderer->m_meshData = &m_mesh;
    m_renderer->m_builder = pBuilder;
    // With a builder, both creations must fall between Begin and SubmitAndWait; the job returns
    // only after that wait.
    if (pBuilder != nullptr) {
        pBuilder->Begin();
        m_particleBuffer->Create();
        m_renderer->Init();
        pBuilder->SubmitAndWait();
    } else {
        m_particleBuffer->Create();
        m_renderer->Init();
    }
}

void CParticleEmitter::CompleteCreation()
{
    if (m_particleBuffer != nullptr) {
        m_particleBuffer->CreateViews();
    }
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
}

void CParticleEmitter::Load()
{
    // A job's objects may not exist yet, so Update completes them instead. Init clears the flag
    // when it falls back to direct creation, which brings that emitter here.
    if (m_createAsJob == 0) {
        CompleteCreation();
    }
}

bool CParticleEmitter::Drawable()
{
    if (m_active == 0 || m_renderer == nullptr) {
        return false;
    }
    // A job's objects are used only once the update has seen its task finish and completed them.
    return m_createAsJob == 0 || m_creationTask.m_done.load() != 0;
}

void CParticleEmitter::Update()
{
    if (m_createAsJob != 0 && m_creationTask.Poll() == CAsyncTask<uint64_t>::kJustReady) {
        CompleteCreation();
    }
    if (m_active == 0) {
        return;
    }
    if (m_createAsJob != 0 && !m_creationTask.m_future.valid()) {
        return;
    }
    // Tested before the clock advances: with delay 1 and lifetime 2, the emitter leaves on the
    // first update that finds more than 3 already elapsed.
    if (m_looping == 0 && m_elapsed > m_delay + m_lifetime) {
        CParticleSystem::Get().Unregister(m_id);
        m_active = 0;
    }
    m_elapsed += App::CFrameContext::Get().m_frameClock.m_delta;
}

void CParticleEmitter::Reset()
{
    CParticleSystem::Get().Unregister(m_id);
    m_active = 0;
}

void CParticleEmitter::Release()
{
    m_mesh.Release();
    if (m_renderer != nullptr) {
        m_renderer->Release();
        // Arena objects are released but not deleted, since the arena owns their memory.
        if (m_onHeap) {
            DeleteAligned(m_renderer);
        }
        m_renderer = nullptr;
    }
    if (m_particleBuffer != nullptr) {
        m_particleBuffer->Release();
        if (m_onHeap) {
            DeleteAligned(m_particleBuffer);
        }
        m_particleBuffer = nullptr;
    }
}

CParticleSystem& CParticleSystem::Get()
{
    static CParticleSystem s_system;
    return s_system;
}

CParticleSystem::CParticleSystem()
{
    m_emitters.reserve(8);
}

void CParticleSystem::Register(CParticleEmitter* pEmitter)
{
    std::unique_lock lock(m_lock);
    // An id already present keeps its first emitter. The id comes from Init, so Init must run
    // before registration.
    m_emitters.try_emplace(pEmitter->m_id, pEmitter);
}

void CParticleSystem::Unregister(uint64_t id)
{
    if (m_walking) {
        // Called from an emitter's Update inside the walk, which holds the lock already.
        m_leaving.push_back(id);
        return;
    }
    std::unique_lock lock(m_lock);
    m_emitters.erase(id);
}

void CParticleSystem::Update()
{
    // Held exclusively for the whole walk, so an emitter's Update must not call Register, Count or
    // ForEach, which would lock it again.
    std::unique_lock lock(m_lock);
    m_walking = true;
    for (auto& [id, pEmitter] : m_emitters) {
        pEmitter->Update();
    }
    m_walking = false;
    // Erased only now because removing an entry during the walk would invalidate the loop's
    // iterator; an id queued twice does no harm.
    for (uint64_t id : m_leaving) {
        m_emitters.erase(id);
    }
    m_leaving.clear();
}

uint32_t CParticleSystem::Count() const
{
    std::shared_lock lock(m_lock);
    return static_cast<uint32_t>(m_emitters.size());
}

void CParticleSystem::ForEach(const std::function<void(CParticleEmitter&)>& function) const
{
    std::shared_lock lock(m_lock);
    for (const auto& [id, pEmitter] : m_emitters) {
        function(*pEmitter);
    }
}

}  // namespace Graphics
