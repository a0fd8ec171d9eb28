// The bordered snapshot and the face pass of meshing: which faces of every cell are visible, and how many quads the
// mesh will need, so the meshing job allocates once.

#include <algorithm>
#include <iterator>
#include <mutex>

#include "blocks/block_fence.h"
#include "blocks/block_tables.h"
#include "blocks/item_list.h"
#include "util/page_memory.h"
#include "world/physics_chunk.h"

namespace Physics {

namespace {

using Actors::kFaceRemap;
using Actors::OrientationIndex;

// Block types by id for one pass: ids outside 1-27 have none. `opaque` marks non-liquid types that hide every
// touching face whatever their orientation; `closed` marks types whose every face a neighbour may hide.
struct TypeTable {
    const Actors::CItemBlock* types[Actors::kBlockIdCount + 1] = {};
    bool fence[Actors::kBlockIdCount + 1] = {};
    bool opaque[Actors::kBlockIdCount + 1] = {};
    bool closed[Actors::kBlockIdCount + 1] = {};
    uint8_t kind[Actors::kBlockIdCount + 1] = {};  // 0 no type, kSolid or kLiquid

    static constexpr uint8_t kSolid = 1;
    static constexpr uint8_t kLiquid = 2;

    TypeTable()
    {
        for (uint32_t id = 1; id <= Actors::kBlockIdCount; ++id) {
            const Actors::CItemBlock* type = Actors::FindBlockType(id);
            types[id] = type;
            kind[id] = type == nullptr ? 0 : (type->m_liquid != 0 ? kLiquid : kSolid);
            fence[id] = dynamic_cast<const Actors::CBlockFence*>(type) != nullptr;
            opaque[id] = type != nullptr && type->m_liquid == 0 && type->m_occludingFaces == 0x3F;
            closed[id] = type != nullptr && type->m_culledFaces == 0x3F;
        }
    }

    const Actors::CItemBlock* Find(uint16_t id) const { return id <= Actors::kBlockIdCount ? types[id] : nullptr; }
    bool Opaque(uint16_t id) const { return id <= Actors::kBlockIdCount && opaque[id]; }
    bool IsKind(uint16_t id, uint8_t wanted) const { return id <= Actors::kBlockIdCount && kind[id] == wanted; }
};

// The quads of each face of a type that does not read its neighbours, for the last data byte asked, by id.
struct QuadCounts {
    int data[Actors::kBlockIdCount + 1];
    uint8_t quads[Actors::kBlockIdCount + 1][6];

    QuadCounts() { std::fill(std::begin(data), std::end(data), -1); }
    const uint8_t* Of(uint16_t id, uint8_t cellData, const Actors::CItemBlock* type)
    {
        if (data[id] != cellData) {
            data[id] = cellData;
            for (uint8_t face = 0; face < 6; ++face) {
                quads[id][face] = type->GetFaceQuadCount(face, &cellData, false, false, Actors::kNoNeighbours);
            }
        }
        return quads[id];
    }
};

// Face of a face bit: 1 -X, 2 +X, 4 -Y, 8 +Y, 16 -Z, 32 +Z.
int FaceOfBit(uint8_t bit)
{
    switch (bit) {
    case 1:
        return Actors::FaceNegX;
    case 2:
        return Actors::FacePosX;
    case 4:
        return Actors::FaceNegY;
    case 8:
        return Actors::FacePosY;
    case 16:
        return Actors::FaceNegZ;
    default:
        return Actors::FacePosZ;
    }
}

inline uint16_t EntryId(uint32_t entry)
{
    return static_cast<uint16_t>(entry >> 16);
}

inline uint8_t EntryData(uint32_t entry)
{
    return static_cast<uint8_t>(entry >> 8);
}

inline bool InTopLayer(int index)
{
    return (index & 255) == 0;
}

}  // namespace

std::atomic<int64_t> kFilledSnapshots{0};

CPhysicsChunk::SnapshotUse::SnapshotUse(CPhysicsChunk& chunk, bool refresh) : m_chunk(chunk)
{
    // Counted before it is filled: a drop that comes after the count sees the use and leaves it alone.
    m_chunk.m_snapshotUsers.fetch_add(1);
    if (refresh) {
        m_chunk.CopyBorderSnapshot();
    } else {
        m_chunk.FillSnapshot();
    }
}

CPhysicsChunk::SnapshotUse::~SnapshotUse() { m_chunk.m_snapshotUsers.fetch_sub(1); }

void CPhysicsChunk::CopyBorderSnapshot()
{
    std::unique_lock lock(m_snapshotLock);
    CopyBorderSnapshotLocked();
}

void CPhysicsChunk::FillSnapshot()
{
    std::unique_lock lock(m_snapshotLock);
    if (!m_snapshotFilled) {
        CopyBorderSnapshotLocked();
    }
}

bool CPhysicsChunk::DropSnapshot()
{
    std::unique_lock lock(m_snapshotLock);
    if (!m_snapshotFilled || m_snapshotUsers.load() != 0) {
        return false;
    }
    Util::DiscardPages(m_snapshot, sizeof(uint32_t) * kSnapshotEntries);
    m_snapshotFilled = false;
    kFilledSnapshots.fetch_sub(1);
    return true;
}

bool CPhysicsChunk::SnapshotFilled() const
{
    std::shared_lock lock(m_snapshotLock);
    return m_snapshotFilled;
}

void CPhysicsChunk::CopyBorderSnapshotLocked()
{
    if (!m_snapshotFilled) {
        m_snapshotFilled = true;
        kFilledSnapshots.fetch_add(1);
    }
    uint32_t* out = m_snapshot;
    for (int x = -1; x <= 16; ++x) {
        for (int z = -1; z <= 16; ++z) {
            const bool inX = x >= 0 && x <= 15;
            const bool inZ = z >= 0 && z <= 15;
            const CPhysicsChunk* source = this;
            if (!inX || !inZ) {
                int slot = 0;
                if (x < 0) {
                    slot = inZ ? NeighbourNegX : (z < 0 ? NeighbourNegXNegZ : NeighbourNegXPosZ);
                } else if (x > 15) {
                    slot = inZ ? NeighbourPosX : (z < 0 ? NeighbourPosXNegZ : NeighbourPosXPosZ);
                } else {
                    slot = z < 0 ? NeighbourNegZ : NeighbourPosZ;
                }
                source = m_neighbours[slot];
            }
            if (source == nullptr) {
                std::fill(out, out + kChunkHeight, kSnapshotAir);
                out += kChunkHeight;
                continue;
            }
            // A column runs from the top down in the snapshot as in the cells. Neighbour cells are read without
            // their locks (a neighbour may be decoding its data or changing a block meanwhile), field by field as
            // they are stored: a cell being changed may mix old and new bytes until the next copy.
            const auto column = static_cast<uint32_t>((x & 15) * 16 + (z & 15));
            source->m_cells.ForColumn(column, [&out](const BlockCell& cell) { *out++ = SnapshotEntry(cell); });
        }
    }
}

bool CPhysicsChunk::IsFaceSolid(int index, uint8_t faceBit) const
{
    if (index < 0 || index >= kSnapshotEntries) {
        return false;
    }
    uint32_t entry = 0;
    {
        std::shared_lock lock(m_snapshotLock);
        entry = m_snapshot[index];
    }
    const Actors::CItemBlock* type = Actors::FindBlockType(EntryId(entry));
    if (type == nullptr || type->m_liquid != 0) {
        return false;
    }
    const uint8_t face = kFaceRemap[OrientationIndex(EntryData(entry))][FaceOfBit(faceBit)];
    return (type->m_culledFaces & (1u << face)) != 0;
}

namespace {

// Whether the neighbour hides the cell's face; `find` looks a block type up by id.
template <typename Find>
bool NeighbourHides(const uint32_t* snapshot, int index, int neighbour, uint8_t faceBit, uint8_t data, bool liquid,
                    const Find& find)
{
    const uint32_t entry = snapshot[neighbour];
    const Actors::CItemBlock* type = find(EntryId(entry));
    if (type == nullptr) {
        return false;
    }
    const uint8_t b = EntryData(entry);
    const uint8_t face = kFaceRemap[OrientationIndex(b)][FaceOfBit(faceBit)];
    const bool occludes = (type->m_occludingFaces & (1u << face)) != 0;
    if (!liquid) {
        return type->m_liquid == 0 && occludes;
    }
    if (type->m_liquid == 0) {
        return occludes;
    }
    const int ownLevel = data & 7;
    const int level = b & 7;
    const bool ownSource = (data & 8) != 0;
    const bool source = (b & 8) != 0;
    const bool sideBit = faceBit == 1 || faceBit == 2 || faceBit == 16 || faceBit == 32;
    const bool neighbourTop = InTopLayer(neighbour);
    if (faceBit == 8) {
        return level == 7;
    }
    if (!ownSource && ownLevel < level) {
        return true;
    }
    if (ownLevel == level && (!ownSource || source)) {
        return neighbourTop || EntryId(snapshot[index - 1]) != EntryId(snapshot[index]) ||
               EntryId(snapshot[neighbour - 1]) == type->m_id;
    }
    if (!neighbourTop && level == 7 && sideBit) {
        return EntryId(snapshot[neighbour - 1]) == type->m_id;
    }
    return false;
}

}  // namespace

bool CPhysicsChunk::IsNeighbourFaceSolid(int index, int neighbour, uint8_t faceBit, uint8_t data, bool liquid) const
{
    return NeighbourHides(m_snapshot, index, neighbour, faceBit, data, liquid,
                          [](uint16_t id) { return Actors::FindBlockType(id); });
}

void CPhysicsChunk::CountFaces(uint32_t& count, uint8_t* pMasks, bool liquid)
{
    // One shared hold for the whole pass instead of one per read: the pass runs tens of thousands of times a
    // second and fluid writers wait at most one pass.
    std::shared_lock lock(m_snapshotLock);
    CountFacesHeld(count, pMasks, liquid);
}

void CPhysicsChunk::CountFacesHeld(uint32_t& count, uint8_t* pMasks, bool liquid)
{
    count = 0;
    const TypeTable table;
    const auto find = [&table](uint16_t id) { return table.Find(id); };
    QuadCounts counts;
    // Most cells are air or of the other pass's kind and show nothing: their masks are cleared here in one go, and
    // the walk passes them with one look at the type table.
    std::fill(pMasks, pMasks + kFaceMaskBytes, uint8_t{0});
    const uint8_t wanted = liquid ? TypeTable::kLiquid : TypeTable::kSolid;
    for (uint32_t cell = 0; cell < static_cast<uint32_t>(kChunkCells); ++cell) {
        const int index = SnapshotIndexOfCell(cell);
        const uint32_t entry = m_snapshot[index];
        const uint16_t id = EntryId(entry);
        if (!table.IsKind(id, wanted)) {
            continue;
        }
        const Actors::CItemBlock* type = table.types[id];
        // A closed block with an opaque block on all six sides shows nothing; most of a column's stone is such.
        if (!liquid && table.closed[id] && table.Opaque(EntryId(m_snapshot[index - 1])) &&
            table.Opaque(EntryId(m_snapshot[index + 1])) && table.Opaque(EntryId(m_snapshot[index - 256])) &&
            table.Opaque(EntryId(m_snapshot[index + 256])) && table.Opaque(EntryId(m_snapshot[index - 4608])) &&
            table.Opaque(EntryId(m_snapshot[index + 4608])) && !table.fence[id]) {
            continue;
        }
        const uint8_t data = EntryData(entry);
        // Only fences read their neighbours' ids; every other type's quad count follows from its data byte alone.
        Actors::NeighbourIds ids = Actors::kNoNeighbours;
        const uint8_t* quadCounts = nullptr;
        if (table.fence[id]) {
            ids = {EntryId(m_snapshot[index - 4608]), EntryId(m_snapshot[index + 4608]),
                   EntryId(m_snapshot[index - 256]),  EntryId(m_snapshot[index + 256]),
                   EntryId(m_snapshot[index + 1]),    EntryId(m_snapshot[index - 1])};
            uint8_t orientation = kDefaultOrientation;
            uint32_t variant = 0;
            static_cast<const Actors::CBlockFence*>(type)->SelectVariant(ids, orientation, variant);
            StoreCellData(cell, static_cast<uint8_t>(variant * 16 + (orientation & 0x0F)));
        } else if (!liquid) {
            quadCounts = counts.Of(id, data, type);
        }

        const uint8_t* remap = kFaceRemap[OrientationIndex(data)];
        const int ly = 255 - static_cast<int>(cell & 255);
        uint8_t mask = 0;
        const auto emit = [&](int face) {
            mask |= static_cast<uint8_t>(1u << face);
            if (liquid) {
                count += 1;
            } else if (quadCounts != nullptr) {
                count += quadCounts[face];
            } else {
                count += type->GetFaceQuadCount(static_cast<uint8_t>(face), &data, false, false, ids);
            }
        };
        const auto culled = [&](int face) { return (type->m_culledFaces & (1u << remap[face])) != 0; };

        // +Y: the entry above decides.
        if (ly < 255) {
            if (!liquid && !culled(Actors::FacePosY)) {
                emit(Actors::FacePosY);
            } else {
                const uint32_t aboveEntry = m_snapshot[index - 1];
                const Actors::CItemBlock* above = table.Find(EntryId(aboveEntry));
                bool hidden = false;
                if (!liquid && table.Opaque(EntryId(aboveEntry))) {
                    hidden = true;
                } else if (above != nullptr) {
                    if (!liquid) {
                        const uint8_t down = kFaceRemap[OrientationIndex(EntryData(aboveEntry))][Actors::FaceNegY];
                        hidden = above->m_liquid == 0 && (above->m_occludingFaces & (1u << down)) != 0;
                    } else {
                        hidden = above->m_liquid != 0 && (data & 7) == 7;
                    }
                }
                if (!hidden) {
                    emit(Actors::FacePosY);
                }
            }
        } else if (!liquid && !culled(Actors::FacePosY)) {
            emit(Actors::FacePosY);
        }

        // The other five faces ask the neighbour, with its face toward this cell.
        static constexpr struct {
            int face;
            int offset;
            uint8_t neighbourBit;
        } kFaces[5] = {{Actors::FaceNegY, 1, 8},
                       {Actors::FaceNegZ, -256, 32},
                       {Actors::FacePosZ, 256, 16},
                       {Actors::FaceNegX, -4608, 2},
                       {Actors::FacePosX, 4608, 1}};
        for (const auto& f : kFaces) {
            const bool tested = f.face != Actors::FaceNegY || ly > 0;
            if (!liquid && !culled(f.face)) {
                emit(f.face);
                continue;
            }
            if (!tested) {
                continue;
            }
            // In the solid pass an opaque neighbour hides the face whatever its orientation, and air hides nothing.
            const uint16_t neighbourId = EntryId(m_snapshot[index + f.offset]);
            if (!liquid && table.Opaque(neighbourId)) {
                continue;
            }
            if (neighbourId == 0 ||
                !NeighbourHides(m_snapshot, index, index + f.offset, f.neighbourBit, data, liquid, find)) {
                emit(f.face);
            }
        }
        pMasks[cell] = mask;
    }
}

}  // namespace Physics
