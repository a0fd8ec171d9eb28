#pragma once
// The block-break effect: one R8 pass into which the cracks of every block struck this frame are drawn, one small
// cube each, without clearing between them; the lighting darkens by it. The player's laser queues one record per
// struck block each frame and the effect empties the queue every frame. Main thread.

#include <cstdint>

#include "core/ring_queue.h"
#include "graphics/mesh_data.h"
#include "graphics/post_effect.h"

namespace Graphics {

class CMatBlockBreak;
class CVkMeshRenderer;

// One struck block: its model's centre and extent, and the strike time over the block's hardness.
struct BlockBreakMark {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float extentX = 0.0f;
    float extentY = 0.0f;
    float extentZ = 0.0f;
    float progress = 0.0f;
};
static_assert(sizeof(BlockBreakMark) == 28);

class CPostBlockBreak final : public CPostEffect {
public:
    CPostBlockBreak();
    void Init() override;
    void Load() override;
    bool Render(CPostEffect* pPrevious, CRenderTexture* pSource) override;
    // Its images are read by name, never as the previous picture.
    bool FeedsNext() const override { return false; }
    void Release() override;

    void AddMark(const BlockBreakMark& mark) { m_marks.Push(mark); }

    CRingQueue<BlockBreakMark> m_marks;
    CMeshData m_cube;
    CVkMeshRenderer* m_renderer = nullptr;
    CMatBlockBreak* m_material = nullptr;
};

}  // namespace Graphics
