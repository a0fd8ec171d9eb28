#pragma once
// Which runs of a chunk's solid mesh an eye that stands still cannot see. A run is one side, one 16-high section and
// one layer of the mesh's faces, as the view keeps them. When the eye has come to rest, one frame draws everything
// and then tests every run's box against the depth it drew; once that frame's counts are back, the frames that follow
// with everything as it was leave out the runs whose box passed no sample. That keeps the picture: at every pixel
// such a box covers, what was drawn there lies nearer than the box and comes from a run whose box passed (a run is
// nearer than its own box), so it is drawn again and still hides it. Runs whose box comes near the eye are never
// tested: a box the near plane cuts could hide what it holds. Main thread.

#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

#include "world/chunk_facing.h"

namespace Graphics {
class CDepthBoxTests;
}

namespace Multiverse {

class CChunkHiddenRuns {
public:
    // How near the eye a box may come and still be tested, in blocks.
    static constexpr float kNearReach = 1.0f;

    // Adds a box for each run of both layers (as ChunkFacing::RunsFacing gives them) to the frame's tests; what an
    // earlier frame found is forgotten.
    void Test(Graphics::CDepthBoxTests& tests, const float eye[3],
              const std::vector<ChunkFacing::RunParts> (&runs)[ChunkFacing::kLayers]);
    // Takes in the tested frame's counts once they are back.
    void Learn(const Graphics::CDepthBoxTests& tests);
    // Whether what the given frame's tests found is known.
    bool Knows(uint64_t frame) const { return m_known && frame != 0 && m_frame == frame; }
    // Whether the run's box passed no sample in the tested frame.
    bool Hidden(uint32_t run) const { return m_known && run < ChunkFacing::kRuns && m_hidden[run]; }

private:
    uint64_t m_frame = 0;  // the tested frame, 0 for none
    bool m_known = false;
    std::vector<std::pair<uint32_t, uint32_t>> m_boxes;  // (run, box) of the tested frame
    std::bitset<ChunkFacing::kRuns> m_hidden;
};

}  // namespace Multiverse
