#pragma once
// Which runs of a chunk's solid mesh an eye that stands still cannot see. A run is one side, one 16-high section and
// one layer of the mesh's faces, as the view keeps them. While the view stays as it is, a run's box is tested once
// against the depth its frame drew, and from the frame its count comes back the run is left out for as long as it
// passed no sample and nothing drawn within its part of the screen changed. That keeps the picture: at every pixel
// such a box covers, what was drawn there lies nearer than the box and comes from a run whose box passed (a run is
// nearer than its own box), so it is drawn again and still hides it; and a change to what the chunks draw can give
// the depth a different value only at pixels the changed runs' boxes cover, before or after the change, so a finding
// whose box lies clear of all of them still holds. Runs whose box comes near the eye are never tested: a box the near
// plane cuts could hide what it holds. Main thread.

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/chunk_facing.h"

class CCameraData;

namespace Graphics {
class CDepthBoxTests;
}

namespace Multiverse {

class CChunkHiddenRuns {
public:
    // How near the eye a box may come and still be tested, in blocks.
    static constexpr float kNearReach = 1.0f;

    // A box in world units: its low and high corners.
    struct Box {
        float m_low[3] = {};
        float m_high[3] = {};
    };

    // The part of the screen a box may cover, as a rectangle of normalised device coordinates a little wider than
    // its corners' projections; the whole plane where a corner lies near or behind the eye.
    struct Footprint {
        float m_low[2] = {};
        float m_high[2] = {};

        static Footprint Of(const CCameraData& camera, const float low[3], const float high[3]);
        bool Meets(const Footprint& other) const;
        bool MeetsAny(const std::vector<Footprint>& others) const;
    };

    CChunkHiddenRuns();
    ~CChunkHiddenRuns();
    CChunkHiddenRuns(const CChunkHiddenRuns&) = delete;
    CChunkHiddenRuns& operator=(const CChunkHiddenRuns&) = delete;

    // Once a frame (numbered from 1 on), for every chunk the frame may draw, before any is drawn: what the chunk's
    // solid mesh draws now (its facing, none when it draws nothing; the count of its swaps; the sections the walk
    // reached) against what it drew the frame before. Each run whose drawing changed adds its box before and after
    // to changed. A chunk that was not followed the frame before forgets what it found.
    void Follow(uint64_t frame, const ChunkFacing* pFacing, uint32_t swaps, uint16_t sections,
                std::vector<Box>& changed);
    // As the chunk's solid mesh is drawn with box tests, before Hidden is asked: the runs the view keeps now (as
    // ChunkFacing::RunsFacing gives them), the view's number (a new number forgets everything), the frame Follow was
    // given, and the footprints of the frame's changed boxes. Takes in the counts of a tested frame once they are
    // back, and forgets what was found of a run whose footprint meets a changed one, of a run the view no longer
    // keeps, and everything when the chunk missed a frame.
    void Prepare(const Graphics::CDepthBoxTests& tests, uint64_t view, uint64_t frame,
                 const std::vector<Footprint>& changed, const CCameraData& camera,
                 const std::vector<ChunkFacing::RunParts> (&runs)[ChunkFacing::kLayers]);
    // After Prepare: adds a box to the frame's tests for each run of both layers nothing is known or awaited of.
    void Test(Graphics::CDepthBoxTests& tests, const float eye[3],
              const std::vector<ChunkFacing::RunParts> (&runs)[ChunkFacing::kLayers]);
    // Whether the run's box is known to pass no sample.
    bool Hidden(uint32_t run) const;

private:
    // What the chunk drew the frame it was last followed.
    struct Drawn;
    // What the tests found and await.
    struct Found;

    void Forget();

    std::unique_ptr<Drawn> m_drawn;
    std::unique_ptr<Found> m_found;
    uint64_t m_followed = 0;
    uint32_t m_swaps = 0;
    uint16_t m_sections = 0;
    bool m_drawsMesh = false;
};

}  // namespace Multiverse
