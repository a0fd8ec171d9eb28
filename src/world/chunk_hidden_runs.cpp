/*
 * Remembers for each run of a chunk mesh whether its box was last found hidden behind the frame's
 * depth, so that the caller can ask Hidden and leave the run out. Each frame Follow compares what
 * the chunk draws with the frame before and reports the boxes that changed; Prepare then collects
 * finished tests and drops the answers a change may have touched; Test asks anew for runs without
 * an answer. Follow must come before Prepare with the same frame number, and a gap in the frames
 * drops every answer. Whatever is unknown or still pending counts as not hidden.
 */
#include "world/chunk_hidden_runs.h"

#include <algorithm>
#include <limits>

#include "graphics/camera_data.h"
#include "graphics/depth_box_tests.h"

namespace Multiverse {

namespace {

// Corners nearer the eye than this (along the view) give no footprint of their own: the box may cover any pixel.
constexpr float kNearestCorner = 0.01f;
// How much wider than its corners' projections a footprint is: the rasteriser's own rounding of a box's edges.
constexpr float kFootprintMargin = 1.0f / 1024.0f;

// True when the eye is in the box or within kNearReach of it on all three axes, the limits
// included.
bool NearEye(const float eye[3], const float low[3], const float high[3])
{
    for (int a = 0; a < 3; ++a) {
        if (eye[a] < low[a] - CChunkHiddenRuns::kNearReach || eye[a] > high[a] + CChunkHiddenRuns::kNearReach) {
            return false;
        }
    }
    return true;
}

// Exact equality is meant: a box that differs by the least rounding counts as changed, which costs
// another test but cannot keep an outdated answer.
bool SameBox(const CChunkHiddenRuns::Box& a, const CChunkHiddenRuns::Box& b)
{
    return std::equal(a.m_low, a.m_low + 3, b.m_low) && std::equal(a.m_high, a.m_high + 3, b.m_high);
}

float RowDot(const Math::Matrix4& matrix, int row, const float v[4])
{
    return matrix.m[row][0] * v[0] + matrix.m[row][1] * v[1] + matrix.m[row][2] * v[2] + matrix.m[row][3] * v[3];
}

}  // namespace

// What the chunk drew when last followed, the base for the next comparison. A run's shape and box
// mean something only while its shown bit is set.
struct CChunkHiddenRuns::Drawn {
    uint64_t m_shapes[ChunkFacing::kRuns] = {};
    Box m_boxes[ChunkFacing::kRuns];
    std::bitset<ChunkFacing::kRuns> m_shown;  // the run had quads in a section the walk reached
};

// A run is known, pending or neither, but not both at once. The hidden bit counts only for a known
// run, the frame and box number only for a pending one; a run that is neither is what Test asks
// about.
struct CChunkHiddenRuns::Found {
    uint64_t m_view = 0;
    uint64_t m_prepared = 0;  // the frame last prepared
    std::bitset<ChunkFacing::kRuns> m_known;
    std::bitset<ChunkFacing::kRuns> m_hidden;
    std::bitset<ChunkFacing::kRuns> m_pending;  // tested, its count not yet back
    uint64_t m_pendingFrame[ChunkFacing::kRuns] = {};
    uint32_t m_pendingBox[ChunkFacing::kRuns] = {};
};

CChunkHiddenRuns::CChunkHiddenRuns() = default;
// Defined here, where Drawn and Found are complete, because the pointers that own them need the
// full types to destroy them.
CChunkHiddenRuns::~CChunkHiddenRuns() = default;

// The rectangle, in normalised device coordinates, around the eight projected corners. When a
// corner is too near or behind the eye its projection cannot be used, and the endless rectangle is
// returned instead, which meets every other footprint.
CChunkHiddenRuns::Footprint CChunkHiddenRuns::Footprint::Of(const CCameraData& camera, const float low[3],
                                                            const float high[3])
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Footprint whole;
    whole.m_low[0] = whole.m_low[1] = -kInf;
    whole.m_high[0] = whole.m_high[1] = kInf;
    Footprint out;
    // Inside out at first, so that the first corner sets both limits.
    out.m_low[0] = out.m_low[1] = kInf;
    out.m_high[0] = out.m_high[1] = -kInf;
    // The view holds the rotation only: corners are taken relative to the eye.
    const float eye[3] = {camera.m_position.x, camera.m_position.y, camera.m_position.z};
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose the corner: 5, binary 101, takes the high x, the low y and the high
        // z.
        const float relative[4] = {((c & 1) != 0 ? high[0] : low[0]) - eye[0],
                                   ((c & 2) != 0 ? high[1] : low[1]) - eye[1],
                                   ((c & 4) != 0 ? high[2] : low[2]) - eye[2], 1.0f};
        const float view[4] = {RowDot(camera.m_view, 0, relative), RowDot(camera.m_view, 1, relative),
                               RowDot(camera.m_view, 2, relative), 1.0f};
        // Written as a negated comparison so that a NaN also ends in the endless rectangle, as it
        // does for w below.
        if (!(view[2] > kNearestCorner)) {
            return whole;
        }
        const float w = RowDot(camera.m_projection, 3, view);
        if (!(w > 0.0f)) {
            return whole;
        }
        for (int a = 0; a < 2; ++a) {
            const float ndc = RowDot(camera.m_projection, a, view) / w;
            out.m_low[a] = std::min(out.m_low[a], ndc);
            out.m_high[a] = std::max(out.m_high[a], ndc);
        }
    }
    for (int a = 0; a < 2; ++a) {
        // These coordinates span 2 across the view, so on one 2048 pixels wide the margin is one
        // pixel on each side.
        out.m_low[a] -= kFootprintMargin;
        out.m_high[a] += kFootprintMargin;
    }
    return out;
}

bool CChunkHiddenRuns::Footprint::Meets(const Footprint& other) const
{
    // Rectangles that only touch still meet: x ranges of -0.5 to 0 and 0 to 0.3 overlap here.
    // Erring this way costs a test at most.
    return m_low[0] <= other.m_high[0] && other.m_low[0] <= m_high[0] && m_low[1] <= other.m_high[1] &&
           other.m_low[1] <= m_high[1];
}

bool CChunkHiddenRuns::Footprint::MeetsAny(const std::vector<Footprint>& others) const
{
    return std::any_of(others.begin(), others.end(), [this](const Footprint& other) { return Meets(other); });
}

void CChunkHiddenRuns::Follow(uint64_t frame, const ChunkFacing* pFacing, uint32_t swaps, uint16_t sections,
                              std::vector<Box>& changed)
{
    // Only the very next frame continues the chain: after frame 41, frame 42 does and 44 does not.
    // A second call within one frame also breaks it, so call this once per frame.
    const bool followedBefore = m_followed != 0 && m_followed + 1 == frame;
    m_followed = frame;
    const bool drawsMesh = pFacing != nullptr;
    if (followedBefore && drawsMesh == m_drawsMesh && (!drawsMesh || (swaps == m_swaps && sections == m_sections))) {
        return;
    }
    if (!followedBefore) {
        // After a gap the stored state is too old to tell what changed, so the answers go. The
        // loop below then only records a new base and reports no boxes.
        Forget();
    }
    m_drawsMesh = drawsMesh;
    m_swaps = swaps;
    m_sections = sections;
    if (m_drawn == nullptr) {
        if (!drawsMesh) {
            return;
        }
        m_drawn = std::make_unique<Drawn>();
    }
    Drawn& drawn = *m_drawn;
    for (uint32_t run = 0; run < ChunkFacing::kRuns; ++run) {
        Box box;
        // Runs are numbered with the section last, so the remainder gives it: run 133 is 1 * 112 +
        // 1 * 16 + 5, section 5.
        const bool shown = drawsMesh && (sections & (1u << (run % ChunkFacing::kSections))) != 0 &&
                           pFacing->RunBox(run, box.m_low, box.m_high);
        const uint64_t shape = shown ? pFacing->m_shapes[run] : 0;
        const bool wasShown = drawn.m_shown[run];
        if (followedBefore &&
            (shown != wasShown || (shown && (shape != drawn.m_shapes[run] || !SameBox(box, drawn.m_boxes[run]))))) {
            // Both places matter: where the run stood, something behind it may now show, and where
            // it stands now, something may have become covered.
            if (wasShown) {
                changed.push_back(drawn.m_boxes[run]);
            }
            if (shown) {
                changed.push_back(box);
            }
        }
        drawn.m_shown[run] = shown;
        drawn.m_shapes[run] = shape;
        drawn.m_boxes[run] = box;
    }
}

void CChunkHiddenRuns::Forget()
{
    // The other fields can stay, since they are read only under these two bits. A count still
    // under way is ignored when it arrives.
    if (m_found != nullptr) {
        m_found->m_known.reset();
        m_found->m_pending.reset();
    }
}

void CChunkHiddenRuns::Prepare(const Graphics::CDepthBoxTests& tests, uint64_t view, uint64_t frame,
                               const std::vector<Footprint>& changed, const CCameraData& camera,
                               const std::vector<ChunkFacing::RunParts> (&runs)[ChunkFacing::kLayers])
{
    if (m_found == nullptr) {
        m_found = std::make_unique<Found>();
    }
    Found& found = *m_found;
    // An answer holds only for the same view and an unbroken row of frames, each followed and
    // prepared; otherwise a change could have gone by without being held against it.
    if (view != found.m_view || found.m_prepared == 0 || found.m_prepared + 1 != frame || frame != m_followed) {
        Forget();
        found.m_view = view;
    }
    found.m_prepared = frame;
    std::bitset<ChunkFacing::kRuns> kept;
    Box all;
    bool any = false;
    for (const std::vector<ChunkFacing::RunParts>& layer : runs) {
        for (const ChunkFacing::RunParts& run : layer) {
            kept[run.m_run] = true;
            for (int a = 0; a < 3; ++a) {
                all.m_low[a] = any ? std::min(all.m_low[a], run.m_low[a]) : run.m_low[a];
                all.m_high[a] = any ? std::max(all.m_high[a], run.m_high[a]) : run.m_high[a];
            }
            any = true;
        }
    }
    // A run not listed this frame is not compared with the changes below, so its answer cannot be
    // carried over.
    found.m_known &= kept;
    found.m_pending &= kept;
    if (found.m_known.none() && found.m_pending.none()) {
        return;
    }
    const uint64_t finished = tests.FinishedFrame();
    // The box around all runs is tried first: if its footprint meets no change, none of the runs
    // inside it can, and their own projections are spared.
    const bool someChanged = !changed.empty() && Footprint::Of(camera, all.m_low, all.m_high).MeetsAny(changed);
    for (const std::vector<ChunkFacing::RunParts>& layer : runs) {
        for (const ChunkFacing::RunParts& run : layer) {
            const uint32_t r = run.m_run;
            // A test of frame 40 keeps waiting while 39 is the finished frame, is read at 40, and
            // at 41 is given up, which leaves the run for Test to ask about again.
            if (found.m_pending[r] && found.m_pendingFrame[r] <= finished) {
                // Counts of a frame after the one tested have taken the place of its own: tested again.
                found.m_pending[r] = false;
                if (found.m_pendingFrame[r] == finished) {
                    found.m_known[r] = true;
                    found.m_hidden[r] = !tests.Passed(finished, found.m_pendingBox[r]);
                }
            }
            // This comes after the counts are taken in, so that an answer which has only just
            // arrived is dropped as well when a change lies over its run.
            if (someChanged && (found.m_known[r] || found.m_pending[r]) &&
                Footprint::Of(camera, run.m_low, run.m_high).MeetsAny(changed)) {
                found.m_known[r] = false;
                found.m_pending[r] = false;
            }
        }
    }
}

void CChunkHiddenRuns::Test(Graphics::CDepthBoxTests& tests, const float eye[3],
                            const std::vector<ChunkFacing::RunParts> (&runs)[ChunkFacing::kLayers])
{
    if (m_found == nullptr) {
        return;
    }
    Found& found = *m_found;
    const uint64_t frame = tests.Frame();
    for (const std::vector<ChunkFacing::RunParts>& layer : runs) {
        for (const ChunkFacing::RunParts& run : layer) {
            const uint32_t r = run.m_run;
            if (found.m_known[r] || found.m_pending[r]) {
                continue;
            }
            // Settled as shown without spending a test. The answer stands until Prepare drops it
            // like any other.
            if (NearEye(eye, run.m_low, run.m_high)) {
                found.m_known[r] = true;
                found.m_hidden[r] = false;
                continue;
            }
            // When no box is given out, the run keeps neither bit: it is drawn, and the next call
            // asks again.
            if (const uint32_t box = tests.Add(run.m_low, run.m_high); box != Graphics::CDepthBoxTests::kNone) {
                found.m_pending[r] = true;
                found.m_pendingFrame[r] = frame;
                found.m_pendingBox[r] = box;
            }
        }
    }
}

bool CChunkHiddenRuns::Hidden(uint32_t run) const
{
    // The range check comes before the bit lookups, because indexing a bitset past its end is
    // undefined.
    return m_found != nullptr && run < ChunkFacing::kRuns && m_found->m_known[run] && m_found->m_hidden[run];
}

}  // namespace Multiverse
