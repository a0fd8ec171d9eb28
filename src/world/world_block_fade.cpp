/*
 * Keeps two stores for fading blocks: a window of drawable instances in the mesh's array, and a
 * first-in, first-out queue of records that carry the completions. AddFade appends to both,
 * Advance pops the records whose time is up and shrinks the window from its old end, and Render
 * hands the window to the renderer. The window is the m_live entries that end just before m_end.
 * Without the instance array that Init sets up, AddFade still queues records but nothing is drawn.
 */
#include "world/world_block_fade.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "graphics/material.h"
#include "graphics/mesh_renderer.h"
#include "platform/service_locator.h"

namespace Multiverse {

void CWorldBlockFade::Init()
{
    m_mesh.m_topology = Graphics::kTopologyPoints;
    m_mesh.m_vertexCount = 1;
    // Eight bytes are the two floats of the single vertex; everything that differs between blocks
    // is in the instance data.
    m_mesh.m_vertexStride = 8;
    m_mesh.m_instanceCapacity = kCapacity;
    m_mesh.m_instanceStride = sizeof(FadeInstance);
    m_mesh.m_indexSize = 0;
    m_mesh.m_indexCount = 0;
    m_mesh.Init();
    // The one vertex: the atlas tile's size in texture space, for u and v.
    const float tile[2] = {Actors::kAtlasTileSize, Actors::kAtlasTileSize};
    std::memcpy(m_mesh.m_vertices, tile, sizeof(tile));
    // Without graphics m_renderer stays null, which Load, Render and Release test for; fades are
    // still timed and completed.
    if (App::CServiceLocator::Get().m_graphics != nullptr) {
        m_renderer = Graphics::CMeshRenderer::Allocate(this, true);
        m_renderer->m_dynamicInstances = 1;
        m_renderer->m_meshData = &m_mesh;
        Graphics::BindMaterialByKey(m_renderer, kMaterialKey);
        m_renderer->Init();
    }
}

void CWorldBlockFade::Load()
{
    if (m_renderer != nullptr) {
        m_renderer->Load();
    }
}

void CWorldBlockFade::Reset()
{
    std::unique_lock lock(m_lock);
    m_end = 0;
    m_live = 0;
    m_time = 0.0f;
}

void CWorldBlockFade::Release()
{
    // The renderer goes before the mesh because it holds a pointer to m_mesh.
    if (m_renderer != nullptr) {
        m_renderer->Release();
        m_renderer = nullptr;
    }
    m_mesh.Release();
}

// Id 0, an id above kBlockIdCount or one without a block type is dropped here, and its completion
// never runs.
void CWorldBlockFade::AddFade(const Math::VectorInt3& position, uint16_t blockId, Completion done)
{
    const Actors::CItemBlock* type = Actors::FindBlockType(blockId);
    if (blockId == 0 || blockId > Actors::kBlockIdCount || type == nullptr) {
        return;
    }
    FadeRecord record;
    record.m_centre[0] = static_cast<float>(position.x) + 0.5f;
    record.m_centre[1] = static_cast<float>(position.y) + 0.5f;
    record.m_centre[2] = static_cast<float>(position.z) + 0.5f;
    record.m_done = std::move(done);
    {
        std::unique_lock lock(m_lock);
        record.m_start = m_time;
        // With 256 blocks live, a further one gets no instance but keeps its record: it isn't
        // drawn, yet its completion runs on time.
        record.m_counted = m_live < kCapacity ? 1 : 0;
        if (record.m_counted != 0 && m_mesh.m_instances != nullptr) {
            // Near the end of the array the window moves to the front. With m_end 255 and m_live
            // 10, entries 245 to 254 go to 0 to 9 and the new one lands at 10.
            if (m_end + 1 >= kCapacity) {
                std::memmove(Instances(), Instances() + (m_end - m_live),
                             static_cast<size_t>(m_live) * sizeof(FadeInstance));
                m_end = m_live;
            }
            FadeInstance& instance = Instances()[m_end];
            std::memcpy(instance.m_centre, record.m_centre, sizeof(instance.m_centre));
            for (uint8_t face = 0; face < 6; ++face) {
                const Actors::TileUV uv = type->GetTileUV(face);
                instance.m_tiles[face][0] = uv.u;
                instance.m_tiles[face][1] = uv.v;
            }
            instance.m_start = record.m_start;
            ++m_live;
            ++m_end;
        }
    }
    m_records.Push(std::move(record));
}

void CWorldBlockFade::Update() { Advance(App::CFrameContext::Get().m_frameClock.m_time); }

void CWorldBlockFade::Advance(float time)
{
    {
        std::unique_lock lock(m_lock);
        m_time = time;
    }
    for (;;) {
        FadeRecord record;
        {
            // Only this thread takes records, so the oldest one looked at is the one popped.
            if (m_records.Count() == 0) {
                return;
            }
            bool due = false;
            // All fades last equally long, so only the front is tested: one started at 10.0 is due
            // from 10.5.
            m_records.PeekFront([&](const FadeRecord& oldest) { due = time >= oldest.m_start + kFadeSeconds; });
            if (!due || !m_records.TryPop(record)) {
                return;
            }
        }
        // Called unlocked, so a completion may call AddFade; that fade starts at the new m_time
        // and isn't due in this loop.
        if (record.m_done) {
            record.m_done(record.m_centre);
        }
        if (record.m_counted != 0) {
            // Lowering m_live alone drops the oldest instance, since the window's start is m_end -
            // m_live.
            std::unique_lock lock(m_lock);
            if (m_live > 0) {
                --m_live;
            }
        }
    }
}

void CWorldBlockFade::Render()
{
    std::unique_lock lock(m_lock);
    if (m_live == 0) {
        m_end = 0;
        return;
    }
    if (m_renderer == nullptr) {
        return;
    }
    if (m_renderer->m_material != nullptr) {
        m_renderer->m_material->SetObjectParam(App::CFrameContext::Get().m_camera);
    }
    // This frame's copy of the live instances, in the renderer's buffer for this frame.
    m_mesh.m_instanceCount = 0;
    m_renderer->m_firstInstance = 0;
    for (int32_t i = m_end - m_live; i < m_end; ++i) {
        if (uint8_t* pRecord = m_renderer->AddInstance()) {
            std::memcpy(pRecord, &Instances()[i], sizeof(FadeInstance));
        }
    }
    m_renderer->Draw(true);
}

int32_t CWorldBlockFade::LiveCount() const
{
    std::shared_lock lock(m_lock);
    return m_live;
}

int32_t CWorldBlockFade::EndIndex() const
{
    std::shared_lock lock(m_lock);
    return m_end;
}

// The index isn't checked: it must lie within kCapacity, and live entries run from EndIndex() -
// LiveCount() to EndIndex() - 1.
FadeInstance CWorldBlockFade::InstanceAt(int32_t index) const
{
    std::shared_lock lock(m_lock);
    return Instances()[index];
}

}  // namespace Multiverse
