/*
 * Keeps a square grid of chunk pointers around one pawn, moves it as the pawn walks and draws from
 * it. Recentre builds the grid whole; after that UpdateStreaming scrolls it one row at a time and
 * reuses the row that falls off, so a logical index goes through m_origin to reach its cell.
 * Whether chunks are acquired, requested or merely looked up depends on m_host and m_local. Locks
 * are taken in the order m_clientLock, m_ringLock, cell. For the local player, Render also works
 * out which sections and mesh runs can be left out.
 */
#include "world/world_client.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/frame_context.h"
#include "core/random.h"
#include "graphics/camera_data.h"
#include "world/game_loader.h"
#include "world/world.h"
#include "world/world_chunk.h"

namespace Multiverse {

namespace {

// The % operator keeps the sign of the dividend, so a step back from row 0 needs the second
// addition: with n = 18, -1 % 18 is -1, and the result is 17.
int Wrap(int value, int n) { return ((value % n) + n) % n; }

// Axis 0 is x and anything else is z. Callers pass 0 or 2, which lets `2 - axis` name the other
// one.
int& Axis(Math::VectorInt3& v, int axis) { return axis == 0 ? v.x : v.z; }
int AxisOf(const Math::VectorInt3& v, int axis) { return axis == 0 ? v.x : v.z; }

}  // namespace

CWorldClient::CWorldClient(CWorld& world, PawnPtr pawn) : m_pawn(std::move(pawn)), m_world(world)
{
    m_local = m_pawn != nullptr && m_pawn->IsLocal() ? 1 : 0;
}

// Rounds to the nearest chunk border instead of taking the chunk the pawn stands in: x = 7 gives
// 0, x = 9 gives 1. The grid runs from centre - n/2 to centre + n/2 - 1, so that border lies in
// its middle.
Math::VectorInt3 CWorldClient::TargetOf(const float position[3])
{
    return Math::VectorInt3{static_cast<int32_t>(std::lround(position[0] / 16.0f)), 0,
                            static_cast<int32_t>(std::lround(position[2] / 16.0f))};
}

void CWorldClient::ReadPawnPosition()
{
    if (m_pawn != nullptr) {
        m_pawn->ReadPosition(m_position);
    }
}

void CWorldClient::Init()
{
    m_host = m_world.IsHost() ? 1 : 0;
    // While m_active is still 0 this merely records the size. The grid is then built once, by the
    // Recentre below, which can also count for the loader; m_active is set last for that reason.
    SetViewDistance(m_local != 0 ? m_world.m_viewDistance : kOtherPawnView);
    ReadPawnPosition();
    Recentre(m_local != 0);
    m_active = 1;
}

void CWorldClient::SetViewDistance(uint32_t viewDistance)
{
    std::unique_lock lock(m_clientLock);
    uint32_t size = 2 * kOtherPawnView;
    if (m_local != 0) {
        // A view distance of 8 makes a grid of 26 on the host and 18 on a client. The host's grid
        // holds the margin its earlier stages need, while a client requests its margin outside the
        // grid, in Recentre and Scroll.
        size = m_host != 0 ? 2 * viewDistance + 10 : 2 * viewDistance + 2;
    }
    if (size == m_ringSize) {
        return;
    }
    m_ringSize = size;
    if (m_active != 0) {
        ReadPawnPosition();
        Recentre(false);
    }
}

void CWorldClient::SetCentre(const Math::VectorInt3& centre)
{
    // The centre is kept twice: plainly for the code that moves the grid, and packed into one
    // atomic so that Centre() reads an x and z that belong together without a lock. The cast to
    // uint32_t comes first because a negative x would otherwise extend its sign over z's half.
    m_centre = centre;
    m_sharedCentre.store(static_cast<uint64_t>(static_cast<uint32_t>(centre.x)) |
                         static_cast<uint64_t>(static_cast<uint32_t>(centre.z)) << 32);
}

Math::VectorInt3 CWorldClient::Centre() const
{
    const uint64_t packed = m_sharedCentre.load();
    return Math::VectorInt3{static_cast<int32_t>(static_cast<uint32_t>(packed)), 0,
                            static_cast<int32_t>(static_cast<uint32_t>(packed >> 32))};
}

Math::VectorInt3 CWorldClient::IndexKey(int i, int j) const
{
    // Turns a logical index into a chunk key. With the centre at 10 and n = 18 the offset is -9,
    // so i = 0 is key 1 and i = 17 is key 18.
    return Math::VectorInt3{m_centre.x + m_ringOffset.x + i, 0, m_centre.z + m_ringOffset.z + j};
}

// Maps a logical index to the stored cell: with n = 18 and an origin of 17, i = 3 lands in row 2.
// The caller holds m_clientLock and has made sure that there is a grid, since a size of 0 would
// divide by zero in Wrap.
RingCell& CWorldClient::CellAt(int i, int j) const
{
    const int n = static_cast<int>(m_builtSize);
    const int row = Wrap(static_cast<int>(m_origin[0].load()) + i, n);
    const int column = Wrap(static_cast<int>(m_origin[2].load()) + j, n);
    return m_grid[row][column];
}

CWorldChunk* CWorldClient::ChunkAt(int i, int j) const
{
    std::shared_lock lock(m_clientLock);
    if (m_grid == nullptr) {
        return nullptr;
    }
    const RingCell& cell = CellAt(i, j);
    std::shared_lock cellLock(cell.m_lock);
    // The locks cover the read alone. The pointer handed back does not keep the chunk loaded.
    return cell.m_chunk;
}

Math::VectorInt3 CWorldClient::KeyAt(int i, int j) const
{
    std::shared_lock lock(m_clientLock);
    return IndexKey(i, j);
}

void CWorldClient::Recentre(bool count)
{
    App::CGameLoader& loader = App::CGameLoader::Get();
    const bool counting = m_local != 0 && count;
    if (counting) {
        loader.BeginCounting();
    }
    m_target = TargetOf(m_position);
    // IndexKey reads both the centre and the ring offset, so the two are set before the first cell
    // is filled.
    SetCentre(m_target);
    const int n = static_cast<int>(m_ringSize);
    m_ringOffset = Math::VectorInt3{-n / 2, 0, -n / 2};

    Grid grid(new std::unique_ptr<RingCell[]>[m_ringSize]);
    for (uint32_t row = 0; row < m_ringSize; ++row) {
        grid[row] = std::make_unique<RingCell[]>(m_ringSize);
    }
    // Cells are stored at their logical place: the new grid starts with its origin at 0.
    const auto store = [&](int i, int j, const Math::VectorInt3& key, CWorldChunk* pChunk) {
        // An index outside the grid is not stored, although `acquire` has by then already asked
        // the world for its chunk.
        if (i < 0 || j < 0 || i >= n || j >= n) {
            return;
        }
        RingCell& cell = grid[i][j];
        std::unique_lock cellLock(cell.m_lock);
        cell.m_key = key;
        cell.m_chunk = pChunk;
    };
    const auto withCell = [&](int i, int j, auto&& fn) {
        if (i < 0 || j < 0 || i >= n || j >= n) {
            return;
        }
        RingCell& cell = grid[i][j];
        std::unique_lock cellLock(cell.m_lock);
        if (cell.m_chunk != nullptr) {
            fn(*cell.m_chunk);
        }
    };
    const auto acquire = [&](int8_t stage) {
        // `stage` is captured by value because the returned lambda runs after this one's parameter
        // is gone. The references are to locals of Recentre, which are still there.
        return [&, stage](int i, int j) {
            const Math::VectorInt3 key = IndexKey(i, j);
            store(i, j, key, m_world.AcquireChunk(key, stage, true));
        };
    };
    // The host starts every chunk at the generate stage and, for its own player, raises those
    // further in to decorate and then mesh. Its grids for other players stop at generate.
    if (m_host != 0) {
        ForEachRingCell(acquire(kStageGenerate), 0);
        if (m_local != 0) {
            ForEachRingCell(acquire(kStageDecorate), 2);
            ForEachRingCell(acquire(kStageMesh), 5);
        }
    } else if (m_local != 0) {
        ForEachRingCell([&](int i, int j) { m_world.QueueChunkRequest(IndexKey(i, j), kStageGenerate); }, 0);
        ForEachRingCell([&](int i, int j) { m_world.QueueChunkRequest(IndexKey(i, j), kStageDecorate); }, 2);
        ForEachRingCell(acquire(kStageMesh), 4);
        // Relinking goes over the whole square before the first mesh is requested, so no request
        // is made while a cell of the square still waits for its Relink.
        ForEachRingCell([&](int i, int j) { withCell(i, j, [](CWorldChunk& chunk) { chunk.Relink(); }); }, 5);
        ForEachRingCell([&](int i, int j) { withCell(i, j, [](CWorldChunk& chunk) { chunk.RequestMesh(); }); }, 5);
    } else {
        // A client asks for nothing on behalf of another player. It takes the chunks that are
        // already there and leaves null in the other cells; UpdateStreaming looks again for those
        // near the pawn.
        ForEachRingCell(
            [&](int i, int j) {
                const Math::VectorInt3 key = IndexKey(i, j);
                store(i, j, key, m_world.FindChunk(key));
            },
            0);
    }

    {
        // Grid, origins and built size change together under the exclusive ring lock, since Render
        // reads them under the shared one. m_builtSize is kept apart from m_ringSize because
        // SetViewDistance can change the latter before a grid of that size exists.
        std::unique_lock ringLock(m_ringLock);
        m_grid = std::move(grid);
        for (std::atomic<uint32_t>& origin : m_origin) {
            origin.exchange(0);
        }
        m_builtSize = m_ringSize;
    }
    if (counting) {
        loader.EndCounting();
    }
}

void CWorldClient::QueueLine(int axis, int side, int along, uint8_t level)
{
    // The line at `along` on the axis, across the square of this side around the centre on the other axis.
    const int other = 2 - axis;
    // With the centre at 10 and a side of 26, low is -3 and the line covers the keys -3 to 22.
    const int low = AxisOf(m_centre, other) - side / 2;
    for (int b = 0; b < side; ++b) {
        Math::VectorInt3 key{0, 0, 0};
        Axis(key, axis) = along;
        Axis(key, other) = low + b;
        m_world.QueueChunkRequest(key, level);
    }
}

template <typename Fn>
void CWorldClient::ForEachRowChunk(uint32_t row, int axis, int from, int to, Fn&& fn)
{
    // `row` is a stored row on the given axis, while `from` and `to` are logical, inclusive
    // positions across it; the loop does nothing if `to` is below `from`. fn runs with the cell's
    // lock held.
    const int n = static_cast<int>(m_builtSize);
    const int originB = static_cast<int>(m_origin[2 - axis].load());
    for (int b = from; b <= to; ++b) {
        const int column = Wrap(originB + b, n);
        RingCell& cell = axis == 0 ? m_grid[row][column] : m_grid[column][row];
        std::unique_lock cellLock(cell.m_lock);
        if (cell.m_chunk != nullptr) {
            fn(*cell.m_chunk);
        }
    }
}

void CWorldClient::ScrollLeadingRow(int axis, int d, uint32_t row)
{
    const int n = static_cast<int>(m_builtSize);
    const int originB = static_cast<int>(m_origin[2 - axis].load());
    std::unique_lock ringLock(m_ringLock);
    for (int b = 0; b < n; ++b) {
        const int column = Wrap(originB + b, n);
        RingCell& cell = axis == 0 ? m_grid[row][column] : m_grid[column][row];
        Math::VectorInt3 key;
        {
            std::shared_lock cellLock(cell.m_lock);
            // An empty cell still knows its place through its own m_key. The key is copied out so
            // that the cell's lock is released before the chunk map is asked.
            key = cell.m_chunk != nullptr ? cell.m_chunk->m_key : cell.m_key;
        }
        // The row jumps from one edge to the other, which is n keys away: with n = 18 and keys 1
        // to 18, a step forward turns key 1 into 19.
        Axis(key, axis) += n * d;
        // The chunk map's lock is taken before the cell's.
        CWorldChunk* pChunk = nullptr;
        if (m_host != 0) {
            pChunk = m_world.AcquireChunk(key, kStageGenerate, true);
        } else if (m_local != 0) {
            pChunk = m_world.AcquireChunk(key, kStageMesh, true);
        } else {
            pChunk = m_world.FindChunk(key);
        }
        std::unique_lock cellLock(cell.m_lock);
        cell.m_key = key;
        cell.m_chunk = pChunk;
    }
}

void CWorldClient::Scroll(int axis, int d)
{
    const int n = static_cast<int>(m_builtSize);
    std::atomic<uint32_t>& origin = m_origin[axis == 0 ? 0 : 2];
    Math::VectorInt3 centre = m_centre;
    // Going back, the origin moves first, so that `e` is the old last row, which becomes the
    // first. With n = 18 and origin 0 it becomes 17. Going forward, `e` is the old first row; it
    // is refilled while still in first place and becomes the last when the origin moves on at the
    // end.
    if (d < 0) {
        Axis(centre, axis) -= 1;
        origin.exchange(static_cast<uint32_t>(Wrap(static_cast<int>(origin.load()) - 1, n)));
        SetCentre(centre);
    }
    const auto e = static_cast<uint32_t>(origin.load());
    // Going back, SetCentre has already moved m_centre; going forward it has not, hence the 1
    // added here.
    const int newCentre = AxisOf(m_centre, axis) + (d > 0 ? 1 : 0);

    // The row that leaves the trailing edge is reused for the new leading edge.
    const auto rowAt = [&](int steps) { return static_cast<uint32_t>(Wrap(static_cast<int>(e) + steps, n)); };
    if (m_host != 0 || m_local == 0) {
        ScrollLeadingRow(axis, d, e);
    } else {
        // The client's requests run ahead of its grid by four chunks on each side. With n = 18 the
        // side is 26; a step forward to centre 11 queues the line at 11 + 13 - 1 = 23, a step back
        // to centre 9 the line at -4.
        const int side = n + 8;
        QueueLine(axis, side, d > 0 ? newCentre + side / 2 - 1 : newCentre - side / 2, kStageGenerate);
    }
    if (m_host != 0 && m_local != 0) {
        // The rows are counted from `e`, which lies at opposite ends for the two directions. Both
        // n - 2 going forward and 2 going back name the third row from the leading edge, and
        // likewise n - 5 and 5 the sixth.
        ForEachRowChunk(rowAt(d > 0 ? n - 2 : 2), axis, 2, n - 3, [](CWorldChunk& chunk) { chunk.Touch(kStageDecorate); });
        // Below 11 the range 5 to n - 6 is empty and no row is far enough inside to be meshed.
        if (n >= 11) {
            ForEachRowChunk(rowAt(d > 0 ? n - 5 : 5), axis, 5, n - 6,
                            [](CWorldChunk& chunk) { chunk.Touch(kStageMesh); });
        }
    } else if (m_host == 0 && m_local != 0) {
        const int side = n + 4;
        QueueLine(axis, side, d > 0 ? newCentre + side / 2 - 1 : newCentre - side / 2, kStageDecorate);
        ScrollLeadingRow(axis, d, e);
        if (n >= 3) {
            const uint32_t inner = rowAt(d > 0 ? n - 1 : 1);
            ForEachRowChunk(inner, axis, 1, n - 2, [](CWorldChunk& chunk) { chunk.Relink(); });
            ForEachRowChunk(inner, axis, 1, n - 2, [](CWorldChunk& chunk) { chunk.RequestMesh(); });
        }
    }
    if (d > 0) {
        Axis(centre, axis) += 1;
        origin.exchange(static_cast<uint32_t>(Wrap(static_cast<int>(origin.load()) + 1, n)));
        SetCentre(centre);
    }
}

void CWorldClient::UpdateStreaming(float dt)
{
    std::shared_lock lock(m_clientLock);
    if (m_grid == nullptr || m_builtSize == 0) {
        return;
    }
    ReadPawnPosition();
    m_target = TargetOf(m_position);
    IWorldSounds* pSounds = m_world.m_sounds;
    // Decided before the scrolls below, which can bring the centre level with the target and so
    // hide that the grid has moved.
    const bool handOff =
        m_local != 0 && pSounds != nullptr && (pSounds->LacksTrackedChunks() || !(m_target == m_centre));

    // A call moves at most one chunk on each axis, so a pawn that has gone far is caught up with
    // over several calls: from centre (10, 10) to target (12, 9) it goes to (11, 9), then to (12,
    // 9).
    if (m_target.x > m_centre.x) {
        Scroll(0, 1);
    } else if (m_target.x < m_centre.x) {
        Scroll(0, -1);
    }
    if (m_target.z > m_centre.z) {
        Scroll(2, 1);
    } else if (m_target.z < m_centre.z) {
        Scroll(2, -1);
    }

    // Before anything can return early: the grid holds plain pointers to its chunks, and the chunk map unloads a
    // chunk that has been idle for 30 s.
    HoldGridChunks(dt);

    bool lookUp = false;
    if (m_host == 0 && m_local == 0) {
        // The timer runs at twice the pace of dt, so an interval of 1 is over after half as much
        // time.
        m_lookupTimer.m_elapsed += 2.0f * dt;
        if (m_lookupTimer.m_elapsed >= m_lookupTimer.m_interval) {
            m_lookupTimer.m_elapsed = 0.0f;
            lookUp = true;
        }
    }

    CWorldChunk* around[16] = {};
    float strength = 0.0f;
    bool anySource = false;
    float influence = 0.0f;
    const int half = static_cast<int>(m_builtSize) / 2;
    int slot = 0;
    // These are the four by four chunks around the centre. With a size of 18, half is 9 and i runs
    // from 7 to 10, which gives keys from centre - 2 to centre + 1. Slots are filled row by row,
    // the order PlayAmbientWater indexes.
    for (int i = half - 2; i <= half + 1; ++i) {
        for (int j = half - 2; j <= half + 1; ++j, ++slot) {
            RingCell& cell = CellAt(i, j);
            if (lookUp) {
                bool empty = false;
                {
                    std::shared_lock cellLock(cell.m_lock);
                    empty = cell.m_chunk == nullptr;
                }
                if (empty) {
                    CWorldChunk* pFound = m_world.FindChunk(IndexKey(i, j));
                    std::unique_lock cellLock(cell.m_lock);
                    cell.m_chunk = pFound;
                }
            }
            CWorldChunk* pChunk = nullptr;
            {
                std::unique_lock cellLock(cell.m_lock);
                pChunk = cell.m_chunk;
                if (pChunk == nullptr) {
                    // Until every chunk around the pawn is there, nothing is measured or kept alive.
                    return;
                }
                if (m_pawn != nullptr) {
                    pChunk->TrackPawn(m_position, m_pawn);
                }
            }
            around[slot] = pChunk;
            std::shared_lock cellLock(cell.m_lock);
            float s = 0.0f;
            uint16_t id = 0;
            float distance = 0.0f;
            // Of the source signals the strongest counts, and the first one found is taken
            // whatever its value; creature influence is added up over the sixteen chunks.
            if (pChunk->m_physics.SourceSignalAt(m_position, s, id, distance) && (!anySource || s > strength)) {
                strength = s;
                anySource = true;
            }
            influence += pChunk->m_physics.CreatureInfluenceAt(m_position);
        }
    }
    if (m_local != 0 && pSounds != nullptr) {
        PlayAmbientWater(dt, around);
        if (handOff) {
            pSounds->TrackChunks(around);
        }
    }
    if (m_pawn != nullptr) {
        m_pawn->WriteVitalsInputs(strength, influence);
    }
    KeepAlive(dt);
}

void CWorldClient::PlayAmbientWater(float dt, CWorldChunk* const (&cells)[16])
{
    // The timer stops growing once it is due and is reset only when a sound has been played. A try
    // that finds no flowing water, or finds it too far off, is therefore repeated at the next call
    // with a new random pick.
    if (m_ambienceTimer < kAmbienceSeconds) {
        m_ambienceTimer += dt;
    }
    if (m_ambienceTimer < kAmbienceSeconds) {
        return;
    }
    const uint64_t r = Math::RandomU64();
    // Two bits of r choose the row and the next two the column: r = 14 gives row 2 and column 3,
    // slot 11.
    CWorldChunk* pChunk = cells[(r % 4) * 4 + (r / 4) % 4];
    uint16_t cell = 0;
    if (pChunk == nullptr || !pChunk->m_physics.m_flowingWater.PickRandom(&Math::RandomU64, cell)) {
        return;
    }
    const Math::VectorInt3& o = pChunk->m_physics.m_origin;
    const float centre[3] = {static_cast<float>(o.x + (cell >> 12)) + 0.5f,
                             static_cast<float>(o.y + 255 - (cell & 255)) + 0.5f,
                             static_cast<float>(o.z + ((cell >> 8) & 15)) + 0.5f};
    const float dx = centre[0] - m_position[0];
    const float dy = centre[1] - m_position[1];
    const float dz = centre[2] - m_position[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= kWaterSoundReach) {
        return;
    }
    // m_sounds is not checked here; UpdateStreaming calls this method only when it is set.
    m_world.m_sounds->PlayWaterFlow(centre);
    m_ambienceTimer = 0.0f;
}

void CWorldClient::KeepAlive(float dt)
{
    if (m_local == 0 && m_host != 0) {
        return;
    }
    m_keepAliveTimer += dt;
    if (m_keepAliveTimer < kKeepAliveSeconds) {
        return;
    }
    m_keepAliveTimer = 0.0f;
    // The extra 4 on a client covers the chunks requested beyond its grid: with n = 18 the radius
    // is 13, half of the 26 that Scroll uses. The cap at 255 keeps the narrowing to uint8_t from
    // wrapping, which would turn 260 into 4.
    const uint32_t radius = m_builtSize / 2 + (m_local != 0 && m_host == 0 ? 4 : 0);
    m_world.RefreshChunksAround(m_centre, static_cast<uint8_t>(std::min<uint32_t>(radius, 255)));
    if (m_local != 0 && m_host == 0) {
        AskAgainForGivenUp();
    }
}

void CWorldClient::HoldGridChunks(float dt)
{
    // The host's grid of another player has no keep-alive of its own (that player's pings keep his chunks, and a
    // client sends none while a chunk around its player is missing, a hostile one never), and another player's grid
    // keeps its chunks only while all of them are there; without this the grid would go on using chunks the map
    // has released.
    m_holdTimer += dt;
    if (m_holdTimer < kKeepAliveSeconds) {
        return;
    }
    m_holdTimer = 0.0f;
    const int n = static_cast<int>(m_builtSize);
    // The cells are visited in stored order; as none is left out, the origins do not matter.
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            RingCell& cell = m_grid[row][column];
            std::unique_lock cellLock(cell.m_lock);
            if (cell.m_chunk != nullptr) {
                cell.m_chunk->KeepAlive();
            }
        }
    }
}

void CWorldClient::AskAgainForGivenUp()
{
    // A chunk stops asking after its last try so that one the player has left can idle out; one still in the grid
    // would otherwise wait for good while the player stands still (only a scroll or a respawn touches it again).
    const int n = static_cast<int>(m_builtSize);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            RingCell& cell = CellAt(i, j);
            Math::VectorInt3 key;
            {
                std::shared_lock cellLock(cell.m_lock);
                if (cell.m_chunk == nullptr || !cell.m_chunk->GaveUpWaiting()) {
                    continue;
                }
                key = cell.m_chunk->m_key;
            }
            // The way a scroll asks for a new chunk: the touch under the chunk map's lock (taken before the cell's)
            // starts a new wait that asks at once, and the inner cells link and mesh once the data is in.
            CWorldChunk* pChunk = m_world.AcquireChunk(key, kStageMesh, true);
            std::unique_lock cellLock(cell.m_lock);
            cell.m_chunk = pChunk;
            // The outermost cells lack a neighbour within the grid, so they are left without links
            // and mesh, as they are after a scroll.
            if (pChunk != nullptr && i > 0 && j > 0 && i < n - 1 && j < n - 1) {
                pChunk->Relink();
                pChunk->RequestMesh();
            }
        }
    }
}

void CWorldClient::WalkSections(uint32_t skip)
{
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    struct Column {
        Math::VectorInt3 key;
        SectionLinks links;
        bool known;
    };
    std::vector<Column> columns;
    int low[2] = {0, 0};
    int high[2] = {-1, -1};
    const int n = static_cast<int>(m_builtSize);
    ForEachRingCell(
        [&](int i, int j) {
            RingCell& cell = m_grid[Wrap(static_cast<int>(m_origin[0].load()) + i, n)]
                                   [Wrap(static_cast<int>(m_origin[2].load()) + j, n)];
            std::unique_lock cellLock(cell.m_lock);
            if (cell.m_chunk == nullptr) {
                return;
            }
            Column column{cell.m_chunk->m_key, {}, false};
            column.known = cell.m_chunk->DrawnSectionLinks(column.links);
            if (columns.empty()) {
                low[0] = high[0] = column.key.x;
                low[1] = high[1] = column.key.z;
            }
            low[0] = std::min(low[0], column.key.x);
            low[1] = std::min(low[1], column.key.z);
            high[0] = std::max(high[0], column.key.x);
            high[1] = std::max(high[1], column.key.z);
            columns.push_back(column);
        },
        skip);
    // Without a perspective camera or a loaded column there is no walk, and m_walked makes
    // WalkedSections answer with all sections.
    m_walked = pCamera != nullptr && pCamera->m_type == CCameraData::kPerspective && !columns.empty();
    if (!m_walked) {
        return;
    }
    // The walk works on a square, so the longer extent sets the side: keys 2 to 17 on x and 2 to
    // 15 on z give 16.
    const int side = std::max(high[0] - low[0], high[1] - low[1]) + 1;
    m_sectionWalk.Reset(low[0], low[1], side);
    for (const Column& column : columns) {
        // A column whose links are not known is passed as null instead of as an empty set of
        // links.
        m_sectionWalk.SetColumn(column.key.x - low[0], column.key.z - low[1], column.known ? &column.links : nullptr);
    }
    m_sectionWalk.Walk(*pCamera);
    m_walkLow[0] = low[0];
    m_walkLow[1] = low[1];
    m_walkSide = side;
}

uint16_t CWorldClient::WalkedSections(const Math::VectorInt3& key) const
{
    const int i = key.x - m_walkLow[0];
    const int j = key.z - m_walkLow[1];
    // A key the walk did not cover counts as fully visible, so doubt costs drawing time and leaves
    // no hole in the picture.
    if (!m_walked || i < 0 || j < 0 || i >= m_walkSide || j >= m_walkSide) {
        return ChunkFacing::kAllSections;
    }
    return m_sectionWalk.Visible(i, j);
}

void CWorldClient::Render()
{
    std::shared_lock lock(m_clientLock);
    std::shared_lock ringLock(m_ringLock);
    if (m_grid == nullptr) {
        return;
    }
    const uint32_t skip = m_local != 0 ? 5 : 0;
    if (m_local != 0) {
        WalkSections(skip);
    }
    const int n = static_cast<int>(m_builtSize);
    const auto forEachChunk = [&](auto&& visit) {
        ForEachRingCell(
            [&](int i, int j) {
                RingCell& cell = m_grid[Wrap(static_cast<int>(m_origin[0].load()) + i, n)]
                                       [Wrap(static_cast<int>(m_origin[2].load()) + j, n)];
                std::unique_lock cellLock(cell.m_lock);
                if (cell.m_chunk != nullptr) {
                    visit(*cell.m_chunk);
                }
            },
            skip);
    };
    if (m_local != 0) {
        CWorldChunk::HoldSolidSwaps(true);
        // FollowDrawing is an argument and so runs first: it sets the visible sections and fills
        // the changed boxes that NextSolidPass reads. It needs the results of WalkSections in
        // turn.
        const CWorldChunk::SolidPass pass = NextSolidPass(FollowDrawing(forEachChunk));
        forEachChunk([&](CWorldChunk& chunk) { chunk.Render(pass); });
        CWorldChunk::HoldSolidSwaps(false);
        if (pass.tests != nullptr) {
            m_boxTests.Run();
        }
    }
    // The liquids' cut-out texels and the drops move: they are drawn after the boxes are tested, so that the depth
    // the tests read is all of meshes that stay as they are while everything drawn does.
    forEachChunk([&](CWorldChunk& chunk) {
        if (m_local != 0) {
            chunk.DrawLiquid(chunk.LiquidMaterial(0));
            chunk.DrawLiquid(chunk.LiquidMaterial(1));
            chunk.RenderDrops();
        }
        chunk.LateTick();
    });
}

void CWorldClient::AppendViewState(std::vector<uint64_t>& out) const
{
    const auto appendFloats = [&out](const float* pValues, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t bits = 0;
            // Comparing bits makes the test for an unchanged view exact: a NaN equals itself, and
            // 0.0 differs from -0.0.
            std::memcpy(&bits, &pValues[i], sizeof(bits));
            out.push_back(bits);
        }
    };
    if (const CCameraData* pCamera = App::CFrameContext::Get().m_camera; pCamera != nullptr) {
        out.push_back(pCamera->m_type);
        appendFloats(&pCamera->m_position.x, 3);
        appendFloats(&pCamera->m_view.m[0][0], 16);
        appendFloats(&pCamera->m_projection.m[0][0], 16);
    }
    appendFloats(&App::CFrameContext::Get().m_unseen.m_beyond, 1);
}

namespace {

constexpr size_t kMostChangedBoxes = 64;

uint64_t ColumnOf(const CWorldChunk& chunk)
{
    // An origin of x = -16, z = 32 becomes 0xFFFFFFF000000020. z is cast to uint32_t so that a
    // negative one does not spread into the half that holds x.
    return (static_cast<uint64_t>(static_cast<uint32_t>(chunk.m_physics.m_origin.x)) << 32) |
           static_cast<uint32_t>(chunk.m_physics.m_origin.z);
}

// All a column's meshes could draw, with a block to spare.
CChunkHiddenRuns::Box ColumnBox(uint64_t column)
{
    // The cast to int32_t restores the sign: 0xFFFFFFF0 is -16 again, and the box reaches from -17
    // to 1.
    const auto x = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(column >> 32)));
    const auto z = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(column)));
    return CChunkHiddenRuns::Box{{x - 1.0f, -1.0f, z - 1.0f}, {x + 17.0f, 257.0f, z + 17.0f}};
}

}  // namespace

template <typename ForEachChunk>
bool CWorldClient::FollowDrawing(ForEachChunk&& forEachChunk)
{
    // Two buffers take turns, this frame's and the last one's, so their storage is reused. The
    // first frame is compared with whatever the other buffer holds at the start.
    std::vector<uint64_t>& view = m_viewState[1 - m_viewIndex];
    view.clear();
    AppendViewState(view);
    const bool still = view == m_viewState[m_viewIndex];
    m_viewIndex = 1 - m_viewIndex;
    if (!still) {
        ++m_view;
    }
    ++m_followed;
    m_changedBoxes.clear();
    std::vector<uint64_t>& columns = m_drawnColumns[1 - m_columnsIndex];
    columns.clear();
    forEachChunk([&](CWorldChunk& chunk) {
        chunk.m_visibleSections = WalkedSections(chunk.m_key);
        chunk.FollowDrawnShape(m_followed, m_changedBoxes);
        columns.push_back(ColumnOf(chunk));
    });
    // A column drawn the frame before and not now leaves nothing of what it drew.
    std::sort(columns.begin(), columns.end());
    const std::vector<uint64_t>& before = m_drawnColumns[m_columnsIndex];
    m_columnsIndex = 1 - m_columnsIndex;
    auto now = columns.begin();
    for (const uint64_t column : before) {
        // Both lists are sorted, so the search goes on from where it stopped. With 1, 3, 5 before
        // and 1, 5 now, the search for 3 stops at 5 and column 3 gets a box; 5 is then found in
        // the same place.
        now = std::lower_bound(now, columns.end(), column);
        if (now == columns.end() || *now != column) {
            m_changedBoxes.push_back(ColumnBox(column));
        }
    }
    return still;
}

CWorldChunk::SolidPass CWorldClient::NextSolidPass(bool still)
{
    // While the view changes, the meshes are drawn whole. Once it stays as it was, each run's box is tested once
    // against what its frame drew; from the frame its count comes back, a run found hidden is left out for as long
    // as the view stays and nothing drawn changes within its part of the screen.
    m_boxTests.BeginFrame();
    m_runsLeftOut = 0;
    const CCameraData* pCamera = App::CFrameContext::Get().m_camera;
    if (!m_boxTests.Enabled() || pCamera == nullptr || pCamera->m_type != CCameraData::kPerspective) {
        // A new view number makes the results of earlier tests void. When the view has merely
        // changed, FollowDrawing has already raised it, so the next return does not.
        ++m_view;
        return CWorldChunk::SolidPass{};
    }
    if (!still) {
        return CWorldChunk::SolidPass{};
    }
    m_changedFootprints.clear();
    // Every run's footprint meets each changed one in turn: past a few dozen (a world coming in around a player
    // who stands), forgetting everything costs less and keeps the picture as well.
    if (m_changedBoxes.size() > kMostChangedBoxes) {
        ++m_view;
        m_changedBoxes.clear();
    }
    for (const CChunkHiddenRuns::Box& box : m_changedBoxes) {
        m_changedFootprints.push_back(CChunkHiddenRuns::Footprint::Of(*pCamera, box.m_low, box.m_high));
    }
    // The pass points into members of this object, so they have to stay untouched until the chunks
    // have been drawn with it.
    return CWorldChunk::SolidPass{&m_boxTests, m_view, m_followed, &m_changedFootprints, &m_runsLeftOut};
}

void CWorldClient::RecentreAt(const float position[3], JobSlot** ppGround)
{
    std::unique_lock lock(m_clientLock);
    m_position[0] = position[0];
    m_position[1] = position[1];
    m_position[2] = position[2];
    Recentre(false);
    if (m_local != 0 && ppGround != nullptr) {
        *ppGround = nullptr;
        // Recentre has just set the origins to 0, so the logical index serves directly, and the
        // cell at half holds the centre's key. If it has no chunk, the caller gets the null stored
        // above; for a pawn that is not local, ppGround is not written at all.
        const int half = static_cast<int>(m_builtSize) / 2;
        RingCell& cell = m_grid[half][half];
        std::shared_lock cellLock(cell.m_lock);
        if (cell.m_chunk != nullptr) {
            *ppGround = &cell.m_chunk->StageSlot(m_host != 0 ? 1 : 0);
        }
    }
}

void CWorldClient::Release()
{
    std::unique_lock lock(m_clientLock);
    std::unique_lock ringLock(m_ringLock);
    // This frees the cells, not the chunks they point to. The size goes to 0 along with the grid,
    // and UpdateStreaming and Render return early until Recentre builds a new one.
    m_grid.reset();
    m_builtSize = 0;
}

}  // namespace Multiverse
