// The random tick: the slow life of a live chunk on the host. Grass spreads onto dirt that sees light and dies
// under cover, saplings grow into trees, and creatures spawn in empty chunks away from beacons and terminals. One
// run changes at most one grass or dirt cell, grows at most one sapling and spawns at most one creature.
//
// Runs on a pool worker while other threads use the chunk: cells are read and written with atomic stores, the
// snapshot is read one entry at a time under its lock, the growth records are walked under their lock (the tree
// grows after it is released), and each chunk's source blocks are walked under their own lock.

#include <cmath>

#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "core/debug_log.h"
#include "world/physics_chunk.h"
#include "world/terrain_generator.h"

namespace Physics {

namespace {

constexpr uint32_t kGrassAttempts = static_cast<uint32_t>(kSnapshotEntries);
constexpr int kSpawnAttempts = 128;

// Whether an entry's block hides the face below it: a non-liquid whose occluding mask holds its model's -Y face
// under its orientation.
bool OccludesBelow(uint32_t entry)
{
    const Actors::CItemBlock* pType = Actors::FindBlockType(entry >> 16);
    if (pType == nullptr || pType->m_liquid != 0) {
        return false;
    }
    const auto data = static_cast<uint8_t>(entry >> 8);
    const uint8_t face = Actors::kFaceRemap[Actors::OrientationIndex(data)][Actors::FaceNegY];
    return (pType->m_occludingFaces & (1u << face)) != 0;
}

}  // namespace

std::atomic<bool> kLostSpawning{true};

uint32_t CPhysicsChunk::ReadSnapshot(int index) const
{
    std::shared_lock lock(m_snapshotLock);
    return m_snapshot[index];
}

void CPhysicsChunk::RandomTick()
{
    const SnapshotUse snapshot(*this);
    SpreadGrass();
    GrowDueSapling();
    SpawnLost();
}

bool CPhysicsChunk::HasGrassNeighbour(int index, int layer) const
{
    const auto grassAt = [this](int at) { return (ReadSnapshot(at) >> 16) == Actors::Grass; };
    const auto anySide = [&](int centre) {
        return grassAt(centre - 4608) || grassAt(centre + 4608) || grassAt(centre - 256) || grassAt(centre + 256);
    };
    return anySide(index) || (layer > 0 && anySide(index + 1)) || (layer < 255 && anySide(index - 1));
}

void CPhysicsChunk::SpreadGrass()
{
    for (uint32_t attempt = 0; attempt < kGrassAttempts; ++attempt) {
        const auto r = static_cast<int>(m_random() % static_cast<uint64_t>(kSnapshotEntries));
        const int sx = r / 4608;
        const int sz = (r >> 8) % 18;
        const int ly = 255 - (r & 0xFF);
        if (sx < 1 || sx > 16 || sz < 1 || sz > 16 || ly == 255) {
            continue;
        }
        const uint16_t cell = MakeCellIndex(sx - 1, ly, sz - 1);
        const uint16_t id = ReadCell(cell).m_blockId;
        const uint32_t above = ReadSnapshot(r - 1);
        uint16_t newId = 0;
        if (id == Actors::Grass && OccludesBelow(above)) {
            newId = Actors::Dirt;
        } else if (id == Actors::Dirt && (above >> 16) != Actors::Water && !OccludesBelow(above) &&
                   HasGrassNeighbour(r, ly)) {
            newId = Actors::Grass;
        }
        if (newId == 0) {
            continue;
        }
        ApplyGrassChange(cell, id, newId);
        return;
    }
}

void CPhysicsChunk::ApplyGrassChange(uint16_t cell, uint16_t oldId, uint16_t newId)
{
    const int lx = cell >> 12;
    const int lz = (cell >> 8) & 15;
    const int ly = 255 - (cell & 0xFF);
    SetBlock(cell, newId, kDefaultOrientation);
    // The bit from above as every writer takes it: under a leaf whose own bit is clear the cell is still shaded.
    StoreCellFlags(cell, ly < 255 && IsShadedBy(ReadCell(cell - 1u)) ? kSkyBit : 0);
    StoreCellData(cell, kDefaultOrientation);
    if (m_owner != nullptr) {
        m_owner->RequestSolidMesh();
    }
    WakeNeighbours(SideFlagsOf(static_cast<uint32_t>(lx), static_cast<uint32_t>(ly), static_cast<uint32_t>(lz)));
    MarkEncodeNeeded();
    if (m_owner != nullptr) {
        BlockPlaceNotice notice;
        notice.m_newId = newId;
        notice.m_oldId = oldId;
        CellCentre(cell, notice.m_position);
        m_owner->SendBlockPlace(notice);
    }
}

void CPhysicsChunk::GrowDueSapling()
{
    bool due = false;
    uint16_t dueCell = 0;
    Multiverse::BlockGrowthData dueRecord;
    m_growth.ForEachUntil([&](uint16_t cell, Multiverse::BlockGrowthData& record) {
        if ((m_random() & 1) != 0) {
            return true;
        }
        if (record.m_stepsLeft > 1) {
            --record.m_stepsLeft;
            return true;
        }
        due = true;
        dueCell = cell;
        dueRecord = record;
        return false;
    });
    if (due) {
        GrowSapling(dueCell, dueRecord);
    }
}

void CPhysicsChunk::GrowSapling(uint16_t cell, const Multiverse::BlockGrowthData& record)
{
    const int lx = cell >> 12;
    const int lz = (cell >> 8) & 15;
    const int ly = 255 - (cell & 0xFF);
    if (record.m_blockId != Actors::Sapling || ly < 1 || ly > 247) {
        return;
    }
    const uint16_t ground = ReadCell(cell + 1u).m_blockId;
    if (ground != Actors::Dirt && ground != Actors::Grass) {
        return;
    }
    for (uint32_t above = 1; above <= 7; ++above) {
        if (ReadCell(cell - above).m_blockId != Actors::Air) {
            return;
        }
    }
    std::vector<Multiverse::BlockPlaceRecord> placements;
    Multiverse::CTerrainGenerator::PlaceTree(*this, static_cast<uint16_t>(cell + 1), lx, ly - 1, lz, false,
                                             &placements, m_random);
    ApplyPlaceGroup(placements);
    if (m_owner != nullptr) {
        m_owner->SendPlaceGroup(placements);
    }
}

void CPhysicsChunk::SpawnLost()
{
    if (m_owner == nullptr || m_losts.Size() != 0 || !kLostSpawning.load(std::memory_order_relaxed)) {
        return;
    }
    for (int failed = 0; failed < kSpawnAttempts; ++failed) {
        const auto cell = static_cast<uint16_t>(m_random() % 65536);
        const int ly = 255 - (cell & 0xFF);
        if (ReadCell(cell).m_blockId != Actors::Air || ly < 2) {
            continue;
        }
        // The ground: the first block from two cells below down (the cell just below is not looked at).
        int ground = -1;
        for (int j = ly - 2; j >= 0; --j) {
            if (ReadCell(cell + static_cast<uint32_t>(ly - j)).m_blockId != Actors::Air) {
                ground = j;
                break;
            }
        }
        if (ground < 0 || ly - ground > 3) {
            continue;
        }
        float point[3];
        CellCentre(cell, point);
        uint32_t id = 0;
        IChunkActor* pLost = m_owner->TrySpawnLost(point, [this](const float* at) { return SpawnAllowed(at); }, id);
        if (pLost != nullptr) {
            m_losts.Insert(id, pLost);
        }
        return;
    }
}

bool CPhysicsChunk::SpawnAllowed(const float point[3])
{
    bool vetoed = false;
    CPhysicsChunk* chunks[9] = {this};
    std::copy(std::begin(m_neighbours), std::end(m_neighbours), chunks + 1);
    for (int i = 0; i < 9; ++i) {
        CPhysicsChunk* pChunk = chunks[i];
        if (pChunk == nullptr) {
            DebugLog(kLogInfo, kLogChannelCreatures, "Lost spawn check has null chunk in array! Is this intended?");
            continue;
        }
        pChunk->m_sourceBlocks.ForEachUntil([&](uint16_t cell, uint16_t id) {
            const Actors::CItemBlock* pType = Actors::FindBlockType(id);
            const float radius = pType != nullptr ? pType->GetSourceRadius() : 0.0f;
            float centre[3];
            pChunk->CellCentre(cell, centre);
            const float dx = point[0] - centre[0];
            const float dy = point[1] - centre[1];
            const float dz = point[2] - centre[2];
            if (radius >= std::sqrt(dx * dx + dy * dy + dz * dz)) {
                vetoed = true;
                return false;
            }
            return true;
        });
    }
    if (vetoed) {
        DebugLog(kLogInfo, kLogChannelCreatures, "Lost was prevented from spawning inside of a source's radius");
    }
    return !vetoed;
}

}  // namespace Physics
