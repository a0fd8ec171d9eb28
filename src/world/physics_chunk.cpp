/*
 * Keeps one chunk's side tables in step with its cells as blocks change, and answers queries about
 * its blocks, signal sources and actors. A change that comes before the cells are loaded waits in
 * a queue and is later replayed straight into them, which also ends the not-loaded state. A change
 * on a loaded chunk compares the old id with the new one, adds or removes the matching side
 * records, and stores the new id last. Until the chunk is loaded, probes and reads of its cells
 * fail, so it offers nothing to collide with.
 */
#include "world/physics_chunk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"

namespace Physics {

using Actors::FindBlockType;

namespace {

constexpr uint16_t kWaterId = Actors::Water;
constexpr uint16_t kSaplingId = Actors::Sapling;
constexpr uint16_t kStorageId = Actors::Storage;

// A cell index holds x in bits 12-15, z in bits 8-11 and the height upside down in the low byte:
// 0x3521 is x 3, z 5, y 255 - 33 = 222. Adding 1 to an index therefore moves one cell down. x is
// not masked, so the index must stay below 65536.
void CellCoordinates(uint32_t cell, int& lx, int& ly, int& lz)
{
    lx = static_cast<int>(cell >> 12);
    lz = static_cast<int>((cell >> 8) & 15);
    ly = 255 - static_cast<int>(cell & 255);
}

}  // namespace

bool IsSkyBlocking(uint16_t id, uint8_t data)
{
    const Actors::CItemBlock* type = FindBlockType(id);
    // An id without a block type blocks nothing, the same as a liquid.
    if (type == nullptr || type->m_liquid != 0) {
        return false;
    }
    const uint8_t up = Actors::kFaceRemap[Actors::OrientationIndex(data)][Actors::FacePosY];
    return (type->m_skyBlockingFaces & (1u << up)) != 0;
}

bool IsShadedBy(const BlockCell& above)
{
    return (above.m_flags & kSkyBit) != 0 || IsSkyBlocking(above.m_blockId, above.m_data);
}

CPhysicsChunk::CPhysicsChunk(uint8_t* pCellStore, uint32_t* pSnapshot, IChunkOwner* pOwner,
                             const Math::VectorInt3& key)
    : m_key(key),
      m_origin{key.x * 16, key.y * 256, key.z * 16},
      m_cells(pCellStore),
      m_snapshot(pSnapshot),
      m_owner(pOwner)
{
}

// A chunk destroyed with its snapshot still filled has to leave the program-wide count, or that
// count would stay too high.
CPhysicsChunk::~CPhysicsChunk()
{
    if (m_snapshotFilled) {
        kFilledSnapshots.fetch_sub(1);
    }
}

void CPhysicsChunk::CellCentre(uint32_t cell, float out[3]) const
{
    int lx = 0;
    int ly = 0;
    int lz = 0;
    CellCoordinates(cell, lx, ly, lz);
    out[0] = static_cast<float>(m_origin.x + lx) + 0.5f;
    out[1] = static_cast<float>(m_origin.y + ly) + 0.5f;
    out[2] = static_cast<float>(m_origin.z + lz) + 0.5f;
}

// For example, x 17 and z -2 become 1 and 14 in the +x -z neighbour. Out-of-range coordinates are
// left alone, but they are already moved when the neighbour turns out to be unlinked, so a caller
// that gets null must not go on using them as its own.
CPhysicsChunk* CPhysicsChunk::ChunkHolding(int& x, int& z)
{
    if (x < -16 || x > 31 || z < -16 || z > 31) {
        return nullptr;
    }
    const int sideX = x < 0 ? -1 : (x > 15 ? 1 : 0);
    const int sideZ = z < 0 ? -1 : (z > 15 ? 1 : 0);
    x -= sideX * 16;
    z -= sideZ * 16;
    if (sideX == 0 && sideZ == 0) {
        return this;
    }
    int slot = 0;
    if (sideZ == 0) {
        slot = sideX < 0 ? NeighbourNegX : NeighbourPosX;
    } else if (sideX == 0) {
        slot = sideZ > 0 ? NeighbourPosZ : NeighbourNegZ;
    } else if (sideX < 0) {
        slot = sideZ > 0 ? NeighbourNegXPosZ : NeighbourNegXNegZ;
    } else {
        slot = sideZ > 0 ? NeighbourPosXPosZ : NeighbourPosXNegZ;
    }
    return m_neighbours[slot];
}

void CPhysicsChunk::MarkEncodeNeeded()
{
    // The flag is atomic already; the lock makes the mark wait for whoever holds the cells, so it
    // cannot land in the middle of their pass.
    std::unique_lock lock(m_cellLock);
    m_encodeNeeded.store(1);
}

void CPhysicsChunk::SetBlock(uint16_t cell, uint16_t newId, uint8_t data)
{
    // The old id decides which side records go, so it is read before anything is written. A chunk
    // that is not loaded counts as holding air.
    const uint16_t oldId = m_state.load() == kStateNotLoaded ? 0 : ReadCell(cell).m_blockId;
    const Actors::CItemBlock* newType = FindBlockType(newId);
    const Actors::CItemBlock* oldType = FindBlockType(oldId);
    const bool host = m_owner != nullptr && m_owner->IsHost();

    // Flowing water.
    if (newId == kWaterId && (data >> 4) != 0) {
        m_flowingWater.Insert(cell);
    } else if (newId == kWaterId || oldId == kWaterId) {
        m_flowingWater.Erase(cell);
    }

    // Growth.
    if (newId == kSaplingId) {
        m_growth.Insert(cell, Multiverse::BlockGrowthData{kSaplingId, 4});
    } else if (oldId == kSaplingId) {
        m_growth.Erase(cell);
    }

    // Storage.
    if (newId == kStorageId) {
        m_storages.Insert(cell, Actors::BlockStorageData{});
        m_storageViewers.Insert(cell, PlayerSet{});
    } else if (oldId == kStorageId) {
        // The order matters: the contents are scattered while m_storages still holds them, and the
        // viewers are told while their set still exists.
        if (host) {
            DropStorageContents(cell);
            m_storages.Erase(cell);
            CloseStorageViewers(cell);
        }
        m_storageViewers.Erase(cell);
    }

    // Source blocks.
    UpdateSourceBlock(cell, oldId, newId);

    // Source-kind blocks.
    if (newType != nullptr && newType->m_sourceKind != Actors::SourceNone) {
        m_sourceKindBlocks.Set(cell, newId);
    } else if (oldType != nullptr && oldType->m_sourceKind != Actors::SourceNone) {
        m_sourceKindBlocks.Erase(cell);
    }

    // Terminals.
    if (newType != nullptr && newType->m_terminal != 0) {
        m_terminals.Set(cell, newId);
        m_terminalUsers.Insert(cell, PlayerSet{});
    } else if (oldType != nullptr && oldType->m_terminal != 0) {
        if (host) {
            m_terminals.Erase(cell);
            CloseTerminalUsers(cell);
        }
        m_terminalUsers.Erase(cell);
    }

    // Stored last, so the cell still reads as the old block while the side tables change.
    StoreCellId(cell, newId);
}

// The owner hears only of real id changes, and a new block that is no source is passed as 0: a
// beacon (10) replaced by a terminal (20) reports 10 and 20, and one replaced by stone reports 10
// and 0. Writing the same source again refreshes the table silently.
void CPhysicsChunk::UpdateSourceBlock(uint16_t cell, uint16_t oldId, uint16_t newId)
{
    const auto isSource = [](uint16_t id) { return id == Actors::Beacon || id == Actors::Terminal; };
    if (isSource(newId)) {
        m_sourceBlocks.Set(cell, newId);
    } else if (isSource(oldId)) {
        m_sourceBlocks.Erase(cell);
    } else {
        return;
    }
    if (oldId != newId && m_owner != nullptr) {
        m_owner->OnSourceBlockChanged(cell, oldId, isSource(newId) ? newId : 0);
    }
}

// False covers two cases: the player was in the set already, or the visit reached no set for this
// cell.
bool CPhysicsChunk::AddStorageViewer(uint16_t cell, uint32_t playerId)
{
    bool added = false;
    m_storageViewers.Visit(cell, [&](PlayerSet& set) { added = set.insert(playerId).second; });
    return added;
}

bool CPhysicsChunk::RemoveStorageViewer(uint16_t cell, uint32_t playerId)
{
    bool removed = false;
    m_storageViewers.Visit(cell, [&](PlayerSet& set) { removed = set.erase(playerId) > 0; });
    return removed;
}

bool CPhysicsChunk::AddTerminalUser(uint16_t cell, uint32_t playerId)
{
    bool added = false;
    m_terminalUsers.Visit(cell, [&](PlayerSet& set) { added = set.insert(playerId).second; });
    return added;
}

bool CPhysicsChunk::RemoveTerminalUser(uint16_t cell, uint32_t playerId)
{
    bool removed = false;
    m_terminalUsers.Visit(cell, [&](PlayerSet& set) { removed = set.erase(playerId) > 0; });
    return removed;
}

// The answer also stays false when the visit reaches no storage record at this cell.
bool CPhysicsChunk::StoragePut(uint16_t cell, uint32_t row, uint32_t column, int32_t itemId, uint8_t count)
{
    bool done = false;
    m_storages.Visit(cell,
                     [&](Actors::BlockStorageData& data) { done = data.PutExactly(row, column, itemId, count); });
    return done;
}

bool CPhysicsChunk::StorageTake(uint16_t cell, uint32_t row, uint32_t column, uint8_t count)
{
    bool done = false;
    m_storages.Visit(cell, [&](Actors::BlockStorageData& data) { done = data.TakeExactly(row, column, count); });
    return done;
}

// The map's walk has no early exit here, so once fn answers false the remaining entries are passed
// over without calling it. The result is false exactly when fn stopped the walk.
bool CPhysicsChunk::ForEachLost(const std::function<bool(uint32_t, IChunkActor*)>& fn) const
{
    bool going = true;
    m_losts.ForEach([&](const uint32_t& id, IChunkActor* pActor) {
        if (going) {
            going = fn(id, pActor);
        }
    });
    return going;
}

bool CPhysicsChunk::DeferIfNotLoaded(uint16_t cell, uint16_t newId, uint8_t data, bool check, bool& refused)
{
    refused = false;
    // The test and the push share one lock with ApplyPendingChanges. Otherwise the queue could be
    // drained between them, and the change would be left behind in a chunk that already counts as
    // loaded.
    std::unique_lock lock(m_stateLock);
    if (m_state.load() != kStateNotLoaded) {
        return false;
    }
    // A checked change is refused rather than queued. True is returned either way, so the caller
    // must read refused to tell the two apart; false means the change is still the caller's to
    // apply.
    if (check) {
        refused = true;
    } else {
        m_pendingChanges.Push(MakePendingChange(cell, newId, data));
    }
    return true;
}

void CPhysicsChunk::ApplyPendingChanges()
{
    std::unique_lock lock(m_stateLock);
    uint64_t change = 0;
    while (m_pendingChanges.Pop(change)) {
        const auto cell = static_cast<uint32_t>(change & 0xFFFF);
        // The casts cut each field out of the packed value: 0x0020000A00003521 is cell 0x3521, id
        // 10 and data 0x20. If one cell was changed twice, the later change wins.
        StoreCellId(cell, static_cast<uint16_t>(change >> 32));
        StoreCellData(cell, static_cast<uint8_t>(change >> 48));
    }
    uint8_t expected = kStateNotLoaded;
    // Only the not-loaded state is replaced, so a chunk that is already further along is not set
    // back.
    m_state.compare_exchange_strong(expected, kStateGenerated);
}

bool CPhysicsChunk::ProbeCell(uint16_t cell, bool solid, bool liquids, uint16_t& outId, uint8_t& outData) const
{
    if (m_state.load() == kStateNotLoaded) {
        return false;
    }
    const BlockCell value = ReadCell(cell);
    const Actors::CItemBlock* type = FindBlockType(value.m_blockId);
    // Any one of three reasons is enough. An id without a type still counts as solid, and a block
    // with m_dropsCollide set is reported whatever the caller asked for.
    const bool report = (solid && value.m_blockId != 0 && value.m_blockId != kWaterId) ||
                        (liquids && type != nullptr && type->m_liquid != 0) ||
                        (type != nullptr && type->m_dropsCollide != 0);
    if (report) {
        outId = value.m_blockId;
        outData = value.m_data;
    }
    return report;
}

bool CPhysicsChunk::ReadBlock(uint16_t cell, bool require, BlockRef& out) const
{
    if (m_state.load() == kStateNotLoaded) {
        return false;
    }
    const BlockCell value = ReadCell(cell);
    const Actors::CItemBlock* type = FindBlockType(value.m_blockId);
    // An id without a type passes this check and is then returned as air with the default
    // orientation.
    if (require && type != nullptr && type->m_breakable == 0) {
        return false;
    }
    out = BlockRef{};
    out.m_data = type != nullptr ? value.m_data : kDefaultOrientation;
    out.m_blockId = type != nullptr ? static_cast<uint16_t>(type->m_id) : 0;
    return true;
}

bool CPhysicsChunk::OverlapsActor(const float blockCentre[3]) const
{
    const auto overlaps = [&](const ActorBox& box) {
        for (int i = 0; i < 3; ++i) {
            // The comparison is strict, so touching is not overlapping: centres 0.75 apart with a
            // half extent of 0.25 give 0.75 < 0.75, which is false, and a block may be flush with
            // an actor.
            if (!(std::fabs(blockCentre[i] - box.m_centre[i]) < box.m_halfExtents[i] + 0.5f)) {
                return false;
            }
        }
        return true;
    };
    bool found = false;
    if (m_owner != nullptr) {
        m_owner->ForEachPawnBox([&](const ActorBox& box) {
            found = overlaps(box);
            return !found;
        });
    }
    if (!found) {
        ForEachLost([&](uint32_t, IChunkActor* pActor) {
            found = pActor != nullptr && overlaps(pActor->GetCollisionBox());
            // Ending the walk at the first overlap also keeps a later actor from overwriting
            // found.
            return !found;
        });
    }
    return found;
}

// Picks the strongest source, not the nearest. Strength falls with the square root of the
// remaining range: radius 16 at distance 12 gives the root of 0.25, so 0.5, and beats radius 4 at
// distance 3.5 with about 0.35. A source out of range still counts with strength 0, so true does
// not mean that a signal arrives. The incoming strength is ignored, so a caller that combines
// several chunks must keep its own best.
bool CPhysicsChunk::SourceSignalAt(const float point[3], float& strength, uint16_t& blockId, float& distance) const
{
    bool any = false;
    m_sourceBlocks.ForEachShared([&](uint16_t cell, uint16_t id) {
        const Actors::CItemBlock* type = FindBlockType(id);
        const float radius = type != nullptr ? type->GetSourceRadius() : 0.0f;
        if (radius <= 0.0f) {
            return;
        }
        float centre[3];
        CellCentre(cell, centre);
        const float dx = point[0] - centre[0];
        const float dy = point[1] - centre[1];
        const float dz = point[2] - centre[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float s = std::sqrt(std::clamp((radius - d) / radius, 0.0f, 1.0f));
        if (!any || s > strength) {
            strength = s;
            blockId = id;
            distance = d;
            any = true;
        }
    });
    return any;
}

// A plain sum with no upper limit, over the creatures registered in this chunk only.
float CPhysicsChunk::CreatureInfluenceAt(const float point[3]) const
{
    float sum = 0.0f;
    ForEachLost([&](uint32_t, IChunkActor* pActor) {
        if (pActor != nullptr) {
            sum += pActor->InfluenceAt(point);
        }
        return true;
    });
    return sum;
}

}  // namespace Physics
