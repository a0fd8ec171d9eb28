// Fluid flow: water spreads, falls, dries up and becomes new sources by a cellular rule that the host evaluates over
// a whole chunk at a time. Every decision reads the state before the pass; the changes are applied after the scan
// and handed to the world as one liquid group, which a client applies with the same cell step, so both sides keep
// the same cells, snapshots and meshes.
//
// Runs on a pool worker: cells are read without a lock (atomic stores), the snapshot one entry at a time under its
// lock, and a neighbour's snapshot lock is taken only for its single border write, while none of this chunk's locks
// is held.

#include <algorithm>

#include "blocks/item_list.h"
#include "world/physics_chunk.h"

namespace Physics {

namespace {

// Directions as a set: bits for the sides a cell's water comes from.
enum SideBit : uint8_t {
    FromNegX = 1,
    FromPosX = 2,
    FromNegZ = 4,
    FromPosZ = 8,
};
constexpr uint8_t kAllSides = FromNegX | FromPosX | FromNegZ | FromPosZ;
constexpr uint8_t kOpen = 9;  // the direction of water with a side of air or tall grass

// The snapshot offsets of the four sides, in the order -X, +X, -Z, +Z, with their bits.
constexpr struct {
    int offset;
    uint8_t bit;
} kSides[4] = {{-4608, FromNegX}, {4608, FromPosX}, {-256, FromNegZ}, {256, FromPosZ}};

// The code of a set of directions.
uint8_t DirectionCode(uint8_t set)
{
    switch (set) {
    case FromNegX:
    case FromNegX | FromNegZ | FromPosZ: return 1;
    case FromNegX | FromPosZ: return 2;
    case FromPosZ:
    case FromNegX | FromPosX | FromPosZ: return 3;
    case FromPosX | FromPosZ: return 4;
    case FromPosX:
    case FromPosX | FromNegZ | FromPosZ: return 5;
    case FromPosX | FromNegZ: return 6;
    case FromNegZ:
    case FromNegX | FromPosX | FromNegZ: return 7;
    case FromNegX | FromNegZ: return 8;
    default: return 0;
    }
}

constexpr uint16_t EntryId(uint32_t entry)
{
    return static_cast<uint16_t>(entry >> 16);
}

constexpr uint8_t EntryData(uint32_t entry)
{
    return static_cast<uint8_t>(entry >> 8);
}

// Water while the level is not 0, else air.
constexpr uint16_t FluidId(uint8_t data)
{
    return (data & 7) != 0 ? uint16_t{Actors::Water} : uint16_t{Actors::Air};
}

bool IsWaterSource(uint32_t entry)
{
    return EntryId(entry) == Actors::Water && (EntryData(entry) & 8) != 0;
}

// A snapshot entry with its id and data replaced and its flags kept.
constexpr uint32_t WithCell(uint32_t entry, uint16_t id, uint8_t data)
{
    return (entry & 0xFF) | static_cast<uint32_t>(data) << 8 | static_cast<uint32_t>(id) << 16;
}

}  // namespace

void CPhysicsChunk::FlowFluids()
{
    const SnapshotUse snapshot(*this);
    std::vector<FluidChange> changes;
    for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
        FluidChange change;
        if (ComputeFluidCell(cell, change)) {
            changes.push_back(change);
        }
    }
    if (changes.empty()) {
        return;  // the water is at rest until a block change wakes it
    }

    LiquidGroup group;
    group.m_key = m_key;
    group.m_cells.reserve(changes.size());
    uint8_t sides = 0;
    uint8_t replacedSides = 0;
    bool replaced = false;
    for (const FluidChange& change : changes) {
        bool changed = false;
        const uint8_t flags = ApplyFluidCell(change, true, changed);
        group.m_cells.push_back({change.m_cell, change.m_data, FluidId(change.m_data)});
        sides |= flags;
        if (changed) {
            replacedSides |= flags;
            replaced = true;
        }
    }
    if (m_owner != nullptr) {
        m_owner->PushLiquidGroup(std::move(group));
        m_owner->RequestLiquidMesh();
        m_owner->SetFluidPending();
    }
    WakeNeighbourLiquids(sides);
    if (replaced) {
        if (m_owner != nullptr) {
            m_owner->RequestSolidMesh();
        }
        WakeNeighbours(replacedSides);
    }
    MarkEncodeNeeded();
}

bool CPhysicsChunk::ComputeFluidCell(uint32_t cell, FluidChange& out) const
{
    const int lx = static_cast<int>(cell >> 12);
    const int lz = static_cast<int>((cell >> 8) & 15);
    const int ly = 255 - static_cast<int>(cell & 0xFF);
    const BlockCell own = ReadCell(cell);

    // Classify: air, tall grass and ids without a type are empty; other non-liquids take no part.
    const Actors::CItemBlock* pType = Actors::FindBlockType(own.m_blockId);
    const bool empty = pType == nullptr || pType->m_id == Actors::TallGrass;
    if (!empty && pType->m_liquid == 0) {
        return false;
    }
    const int oldLevel = empty ? 0 : own.m_data & 7;
    const bool oldSource = !empty && (own.m_data & 8) != 0;
    const int oldDirection = empty ? 0 : own.m_data >> 4;

    const int index = SnapshotIndexOfCell(cell);
    uint32_t side[4];
    for (int i = 0; i < 4; ++i) {
        side[i] = ReadSnapshot(index + kSides[i].offset);
    }

    bool source = oldSource;
    int direction = oldDirection;
    bool open = false;
    if (!empty) {
        int sources = 0;
        for (uint32_t entry : side) {
            sources += IsWaterSource(entry) ? 1 : 0;
        }
        source = source || sources >= 2;
        if (direction == 0 || direction == kOpen) {
            for (uint32_t entry : side) {
                open = open || EntryId(entry) == Actors::Air || EntryId(entry) == Actors::TallGrass;
            }
            if (open) {
                direction = kOpen;
            }
        }
    }

    int level = oldLevel;
    if (ly < 255 && ReadCell(cell - 1).m_blockId == Actors::Water) {
        // Falling.
        level = 7;
        if (oldLevel == 7) {
            bool held = true;
            for (uint32_t entry : side) {
                const Actors::CItemBlock* pSide = Actors::FindBlockType(EntryId(entry));
                held = held && pSide != nullptr && (pSide->m_liquid == 0 || (EntryData(entry) & 8) != 0);
            }
            if (held) {
                direction = 0;
            }
        } else {
            direction = kOpen;
        }
    } else {
        // Spreading: fed by the highest neighbours, drained toward the lowest.
        int highest = -1;
        uint8_t feeding = 0;
        int lowest = oldLevel;
        uint8_t draining = 0;
        bool anyAtMostOwn = false;
        for (int i = 0; i < 4; ++i) {
            if (EntryId(side[i]) != Actors::Water) {
                continue;
            }
            if (ly > 0) {
                const uint32_t below = ReadSnapshot(index + kSides[i].offset + 1);
                if (EntryId(below) == Actors::Air || (EntryId(below) == Actors::Water && (EntryData(below) & 8) == 0)) {
                    continue;  // that neighbour is falling
                }
            }
            const int n = EntryData(side[i]) & 7;
            if (n > highest) {
                highest = n;
                feeding = kSides[i].bit;
            } else if (n == highest) {
                feeding |= kSides[i].bit;
            }
            if (n <= oldLevel) {
                anyAtMostOwn = true;
                if (n < lowest) {
                    lowest = n;
                    draining = kSides[i].bit;
                } else if (n == lowest) {
                    draining |= kSides[i].bit;
                }
            }
        }
        uint8_t set = 0;
        if (source) {
            if (anyAtMostOwn) {
                set = lowest == oldLevel ? 0 : static_cast<uint8_t>(kAllSides & ~draining);
            } else {
                set = feeding;
            }
            level = 7;
        } else if (feeding != 0) {
            const uint16_t belowId = ly > 0 ? ReadCell(cell + 1).m_blockId : uint16_t{0};
            const bool floor = ly == 0 || (belowId != Actors::Air && belowId != Actors::Water);
            level = std::max(floor ? highest - 1 : highest / 2, 0);
            set = feeding;
        } else {
            level = 0;
        }
        if (!open || set != 0) {
            direction = DirectionCode(set);
        }
    }

    // Decide.
    if (source || level == oldLevel) {
        if (empty || (direction == oldDirection && source == oldSource)) {
            return false;
        }
        if (source) {
            level = 7;
        }
    }
    out.m_lx = static_cast<uint32_t>(lx);
    out.m_ly = static_cast<uint32_t>(ly);
    out.m_lz = static_cast<uint32_t>(lz);
    out.m_cell = cell;
    out.m_snapshotIndex = static_cast<uint32_t>(index);
    out.m_data = static_cast<uint8_t>(level | (source ? 8 : 0) | direction << 4);
    return true;
}

uint8_t CPhysicsChunk::ApplyFluidCell(const FluidChange& change, bool wake, bool& changed)
{
    const uint16_t id = FluidId(change.m_data);
    const auto cell = static_cast<uint16_t>(change.m_cell);
    changed = false;
    {
        std::unique_lock lock(m_stateLock);
        if (m_state.load() == kStateNotLoaded) {
            m_pendingChanges.Push(MakePendingChange(cell, id, change.m_data));
            return 0xFF;
        }
    }

    // The cell before the copies of it: a snapshot filled meanwhile copies the new cell, and one filled already
    // gets the new entry below.
    const uint16_t before = ReadCell(change.m_cell).m_blockId;
    changed = before != Actors::Air && before != Actors::Water;
    SetBlock(cell, id, change.m_data);
    StoreCellData(change.m_cell, change.m_data);
    {
        std::unique_lock lock(m_snapshotLock);
        if (m_snapshotFilled) {
            m_snapshot[change.m_snapshotIndex] = WithCell(m_snapshot[change.m_snapshotIndex], id, change.m_data);
        }
    }

    // Keep the neighbours' copies of this cell current: the border entries of the sides it touches and, at a corner,
    // the diagonal neighbour's.
    const auto mirror = [&](int slot, int x, int z) {
        CPhysicsChunk* pNeighbour = m_neighbours[slot];
        if (pNeighbour == nullptr) {
            return false;
        }
        const int at = SnapshotIndex(x, static_cast<int>(change.m_ly), z);
        std::unique_lock lock(pNeighbour->m_snapshotLock);
        // A snapshot handed back is filled from the cells when it is next needed, this one's cell by then written.
        if (pNeighbour->m_snapshotFilled) {
            pNeighbour->m_snapshot[at] = WithCell(pNeighbour->m_snapshot[at], id, change.m_data);
        }
        return true;
    };
    const int lx = static_cast<int>(change.m_lx);
    const int lz = static_cast<int>(change.m_lz);
    const int mirroredX = lx == 0 ? 16 : -1;
    const int mirroredZ = lz == 0 ? 16 : -1;
    if ((lx == 0 || lx == 15) && (lz == 0 || lz == 15)) {
        const int slot = lx == 0 ? (lz == 0 ? NeighbourNegXNegZ : NeighbourNegXPosZ)
                                 : (lz == 0 ? NeighbourPosXNegZ : NeighbourPosXPosZ);
        mirror(slot, mirroredX, mirroredZ);
    }
    uint8_t sides = 0;
    const auto border = [&](bool touches, int slot, int x, int z, uint8_t flag) {
        if (touches && mirror(slot, x, z)) {
            if (wake && m_neighbours[slot]->m_owner != nullptr) {
                m_neighbours[slot]->m_owner->SetFluidPending();
            }
            sides |= flag;
        }
    };
    border(lx == 0, NeighbourNegX, 16, lz, SideNegX);
    border(lx == 15, NeighbourPosX, -1, lz, SidePosX);
    border(lz == 0, NeighbourNegZ, lx, 16, SideNegZ);
    border(lz == 15, NeighbourPosZ, lx, -1, SidePosZ);

    return sides;
}

void CPhysicsChunk::ApplyLiquidGroup(std::span<const LiquidCell> cells)
{
    uint8_t sides = 0;
    uint8_t replacedSides = 0;
    bool replaced = false;
    bool pending = false;
    for (const LiquidCell& cell : cells) {
        if (cell.m_cell >= static_cast<uint32_t>(kChunkCells)) {
            continue;  // names no cell of a chunk
        }
        FluidChange change;
        change.m_lx = cell.m_cell >> 12;
        change.m_lz = (cell.m_cell >> 8) & 15;
        change.m_ly = 255 - (cell.m_cell & 0xFF);
        change.m_cell = cell.m_cell;
        change.m_snapshotIndex = static_cast<uint32_t>(SnapshotIndexOfCell(cell.m_cell));
        change.m_data = cell.m_data;
        bool changed = false;
        const uint8_t flags = ApplyFluidCell(change, false, changed);
        if (flags == 0xFF) {
            pending = true;
            continue;
        }
        sides |= flags;
        if (changed) {
            replacedSides |= flags;
            replaced = true;
        }
    }
    if (pending || m_state.load() == kStateNotLoaded) {
        return;  // meshed when the chunk loads
    }
    if (replaced) {
        if (m_owner != nullptr) {
            m_owner->RequestSolidMesh();
        }
        WakeNeighbours(replacedSides);
    }
    if (m_owner != nullptr) {
        m_owner->RequestLiquidMesh();
    }
    WakeNeighbourLiquids(sides);
}

}  // namespace Physics
