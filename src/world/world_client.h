#pragma once
// The chunks around one player: a square grid of chunk slots (the ring grid) laid over the chunks around the pawn's
// chunk, which scrolls like a torus when the pawn crosses a chunk border (the row that falls behind is reused for
// the row ahead; nothing is copied). On the host it makes the chunks be generated, decorated and meshed; on a client
// the local player's grid asks the host for chunks and meshes them once their data is in, and another player's grid
// only keeps existing chunks alive. Each streaming update also tracks the pawn in the chunks under it, measures its
// signal from nearby sources and the nearby creatures' influence, and for the local player feeds the audio engine.
//
// Threads: UpdateStreaming on the network thread, Render on the main thread. Lock order: the world-client map
// (held by the caller), the client lock, the ring lock, a ring cell's lock, the chunk's own locks. The chunk map's
// lock may be taken while the ring lock is held, never while a cell lock is.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "core/math_types.h"
#include "core/object.h"
#include "graphics/depth_box_tests.h"
#include "world/section_walk.h"
#include "world/world_chunk.h"
#include "world/world_links.h"

namespace Multiverse {

class CWorld;
class CWorldChunk;
class JobSlot;

struct RingCell {
    mutable std::shared_mutex m_lock;
    Math::VectorInt3 m_key;
    CWorldChunk* m_chunk = nullptr;
};

class CWorldClient : public IObject {
public:
    static constexpr float kKeepAliveSeconds = 10.0f;
    static constexpr float kAmbienceSeconds = 3.0f;
    static constexpr float kWaterSoundReach = 12.0f;
    static constexpr uint32_t kOtherPawnView = 2;

    CWorldClient(CWorld& world, PawnPtr pawn);
    ~CWorldClient() override = default;
    CWorldClient(const CWorldClient&) = delete;
    CWorldClient& operator=(const CWorldClient&) = delete;

    // The view distance is the local player's (others see 2 chunks).
    void Init() override;
    void Render() override;
    void Release() override;

    void SetViewDistance(uint32_t viewDistance);
    void Recentre(bool count);
    void UpdateStreaming(float dt);
    // The pawn respawns at a position: the grid is rebuilt around it. For the local player, the job that makes
    // the ground under it (the middle chunk's stage-1 job on the host, its data on a client) is handed out.
    void RecentreAt(const float position[3], JobSlot** ppGround);

    // Visit the cells of the grid around its middle, innermost square first, skipping the outer squares given.
    // fn(i, j) takes logical indices; a client's local grid reaches four squares beyond its cells.
    template <typename Fn>
    void ForEachRingCell(Fn&& fn, uint32_t skip) const
    {
        const int b = Border();
        const int c = static_cast<int>(m_ringSize) + 2 * b;
        const int m = c / 2 - b;
        for (int k = 0; 2 * k + 2 <= c - 2 * static_cast<int>(skip); ++k) {
            const int lo = m - 1 - k;
            const int hi = m + k;
            for (int x = lo; x < hi; ++x) {
                fn(x, lo);
            }
            for (int z = lo; z < hi; ++z) {
                fn(hi, z);
            }
            for (int x = hi; x > lo; --x) {
                fn(x, hi);
            }
            for (int z = hi; z > lo; --z) {
                fn(lo, z);
            }
        }
    }

    uint32_t RingSize() const { return m_ringSize; }
    // The centre as other threads read it (the host's chunk handler tests requests against it, the main thread
    // whether another pawn is in view): the network thread moves m_centre and publishes it here.
    Math::VectorInt3 Centre() const;
    bool IsLocal() const { return m_local != 0; }
    // The chunk of logical cell (i, j) as stored, or none (tests, the respawn).
    CWorldChunk* ChunkAt(int i, int j) const;
    Math::VectorInt3 KeyAt(int i, int j) const;
    // How many runs of the solid meshes the last frame left out as hidden from a still eye (tests).
    uint32_t RunsLeftOut() const { return m_runsLeftOut; }
    // Everything found hidden is forgotten, as when the view changes (tests).
    void ForgetHiddenRuns() { ++m_view; }

private:
    // m_centre and its published copy.
    void SetCentre(const Math::VectorInt3& centre);
    // The visibility walk over the chunks drawn (those inside the skipped rings), from the frame's camera.
    void WalkSections(uint32_t skip);
    // The sections of the chunk of that key the walk reached; every one when the walk did not cover it.
    uint16_t WalkedSections(const Math::VectorInt3& key) const;
    // What the frame's view is, as far as the chunks' drawing depends on it: the eye, its view and projection, the
    // fog's reach.
    void AppendViewState(std::vector<uint64_t>& out) const;
    // Before the chunks are drawn: sets each one's sections from the walk and follows what it draws (see
    // CChunkHiddenRuns::Follow), gathering the boxes of what changed since the frame before, those of the columns
    // no longer drawn among them; a new view takes a new number. Answers whether the view is the frame before's.
    template <typename ForEachChunk>
    bool FollowDrawing(ForEachChunk&& forEachChunk);
    // How this frame draws the solid meshes, given whether the view is the frame before's.
    CWorldChunk::SolidPass NextSolidPass(bool still);
    struct LookupTimer {
        uint8_t m_reset = 1;
        float m_interval = 1.0f;
        float m_elapsed = 0.0f;
    };
    using Grid = std::unique_ptr<std::unique_ptr<RingCell[]>[]>;

    int Border() const { return (m_local != 0 && m_host == 0) ? 4 : 0; }
    Math::VectorInt3 IndexKey(int i, int j) const;
    RingCell& CellAt(int i, int j) const;
    static Math::VectorInt3 TargetOf(const float position[3]);
    void ReadPawnPosition();
    void BuildGrid(bool count);
    void Scroll(int axis, int d);
    void ScrollLeadingRow(int axis, int d, uint32_t row);
    void QueueLine(int axis, int side, int along, uint8_t level);
    // fn(chunk) for the cells from..to (logical, along the other axis) of a storage row, each under its lock.
    template <typename Fn>
    void ForEachRowChunk(uint32_t row, int axis, int from, int to, Fn&& fn);
    void PlayAmbientWater(float dt, CWorldChunk* const (&cells)[16]);
    void KeepAlive(float dt);
    // Every 10 s, the chunks the grid holds are kept from unloading, whatever else keeps them alive or not.
    void HoldGridChunks(float dt);
    // The local grid's chunks whose wait for the host's data gave up ask again, as if newly wanted.
    void AskAgainForGivenUp();

    mutable std::shared_mutex m_clientLock;
    mutable std::shared_mutex m_ringLock;
    uint8_t m_active = 0;
    uint8_t m_local = 0;
    uint8_t m_host = 0;
    uint32_t m_ringSize = 0;
    uint32_t m_builtSize = 0;
    float m_keepAliveTimer = 0.0f;
    float m_holdTimer = 0.0f;
    float m_ambienceTimer = 0.0f;
    Math::VectorInt3 m_ringOffset;
    Math::VectorInt3 m_centre;
    std::atomic<uint64_t> m_sharedCentre{0};  // m_centre's x in the low half, z in the high half (y is always 0)
    Math::VectorInt3 m_target;
    std::atomic<uint32_t> m_origin[3] = {};
    float m_position[3] = {};
    LookupTimer m_lookupTimer;
    Grid m_grid;
    PawnPtr m_pawn;
    CWorld& m_world;
    // The local grid's visibility walk of the frame (main thread): the square of chunk keys it covered.
    CSectionWalk m_sectionWalk;
    // Main thread: the runs hidden from an eye that stands still (see chunk_hidden_runs.h). The last two frames'
    // views, the number of the view (raised whenever it changes), the frame count as the chunks are followed, the
    // boxes of what changed since the frame before and their footprints, the last two frames' columns (by origin,
    // sorted), and the tests.
    std::vector<uint64_t> m_viewState[2];
    int m_viewIndex = 0;
    uint64_t m_view = 1;
    uint64_t m_followed = 0;
    std::vector<CChunkHiddenRuns::Box> m_changedBoxes;
    std::vector<CChunkHiddenRuns::Footprint> m_changedFootprints;
    std::vector<uint64_t> m_drawnColumns[2];
    int m_columnsIndex = 0;
    uint32_t m_runsLeftOut = 0;
    Graphics::CDepthBoxTests m_boxTests;
    bool m_walked = false;
    int m_walkLow[2] = {};
    int m_walkSide = 0;
};

}  // namespace Multiverse
