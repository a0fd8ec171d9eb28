/*
 * Tests boxes by counting the samples each one passes when drawn. BeginFrame fetches the counter
 * and the material, Add numbers the boxes, and Run counts each under that same number. Results are
 * looked up by frame stamp and box number, so a caller must keep both.
 */
#include "graphics/depth_box_tests.h"

#include "core/hash_name.h"
#include "graphics/graphics_api.h"
#include "graphics/mat_world.h"
#include "graphics/sample_counts.h"
#include "platform/service_locator.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

constexpr uint64_t kDepthBoxKey = HashName(std::string_view("world_depth_box"));
// Six faces of two triangles, 6 * 2 * 3 vertices.
constexpr uint32_t kBoxVertices = 36;

}  // namespace

void CDepthBoxTests::BeginFrame()
{
    CGraphicsAPI* pGraphics = App::CServiceLocator::Get().m_graphics;
    m_counts = pGraphics != nullptr ? pGraphics->SampleCounts() : nullptr;
    // A missing material or one of another type gives null, which turns Enabled off for the frame.
    m_material = dynamic_cast<CMatDepthBox*>(Resources::CResourcePack::Get().FindMaterial(kDepthBoxKey));
    m_boxes.clear();
}

uint32_t CDepthBoxTests::Add(const float low[3], const float high[3])
{
    if (!Enabled() || m_boxes.size() >= m_counts->Capacity()) {
        return kNone;
    }
    m_boxes.push_back(Box{{low[0], low[1], low[2]}, {high[0], high[1], high[2]}});
    return static_cast<uint32_t>(m_boxes.size() - 1);
}

void CDepthBoxTests::Run()
{
    if (!Enabled()) {
        return;
    }
    CGraphicsAPI* pGraphics = App::CServiceLocator::Get().m_graphics;
    m_material->SetObjectParam(nullptr);  // the frame's camera
    for (uint32_t n = 0; n < m_boxes.size(); ++n) {
        m_material->SetBox(m_boxes[n].low, m_boxes[n].high);
        m_material->Apply();
        m_counts->Begin(n);
        pGraphics->DrawProcedural(kTopologyTriangles, kBoxVertices, 1);
        m_counts->End(n);
    }
}

uint64_t CDepthBoxTests::Frame() const
{
    return m_counts != nullptr ? m_counts->Frame() : 0;
}

uint64_t CDepthBoxTests::FinishedFrame() const
{
    return m_counts != nullptr ? m_counts->FinishedFrame() : 0;
}

bool CDepthBoxTests::Finished(uint64_t frame) const
{
    // Only an exact match counts, so an older frame also reads as not finished, and Passed then
    // returns false without having a result.
    return m_counts != nullptr && frame != 0 && m_counts->FinishedFrame() == frame;
}

bool CDepthBoxTests::Passed(uint64_t frame, uint32_t box) const
{
    return Finished(frame) && m_counts->FinishedPassed(box);
}

}  // namespace Graphics
