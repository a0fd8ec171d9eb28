#include "world/chunk_hidden_runs.h"

#include "graphics/depth_box_tests.h"

namespace Multiverse {

namespace {

bool NearEye(const float eye[3], const float low[3], const float high[3])
{
    for (int a = 0; a < 3; ++a) {
        if (eye[a] < low[a] - CChunkHiddenRuns::kNearReach || eye[a] > high[a] + CChunkHiddenRuns::kNearReach) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CChunkHiddenRuns::Test(Graphics::CDepthBoxTests& tests, const float eye[3],
                            const std::vector<ChunkFacing::RunParts> (&runs)[ChunkFacing::kLayers])
{
    m_frame = tests.Frame();
    m_known = false;
    m_hidden.reset();
    m_boxes.clear();
    for (const std::vector<ChunkFacing::RunParts>& layer : runs) {
        for (const ChunkFacing::RunParts& run : layer) {
            if (NearEye(eye, run.m_low, run.m_high)) {
                continue;
            }
            if (const uint32_t box = tests.Add(run.m_low, run.m_high); box != Graphics::CDepthBoxTests::kNone) {
                m_boxes.emplace_back(run.m_run, box);
            }
        }
    }
}

void CChunkHiddenRuns::Learn(const Graphics::CDepthBoxTests& tests)
{
    if (m_known || m_frame == 0 || !tests.Finished(m_frame)) {
        return;
    }
    for (const auto& [run, box] : m_boxes) {
        m_hidden[run] = !tests.Passed(m_frame, box);
    }
    m_boxes.clear();
    m_known = true;
}

}  // namespace Multiverse
