// The block-update queue of a physics chunk: changes are queued by any thread and applied in one batch by the
// world chunk's LateTick, with their effects on water, sky bits, drops and the neighbours' meshes.

#include <cmath>
#include <mutex>
#include <optional>

#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "world/physics_chunk.h"

namespace Physics {

using Actors::FindBlockType;

// Stores the request without touching any cell, so any thread may call it. The position arrives
// twice and both forms must name the same cell: later steps use ly to find the column's top and
// bottom, and cell to read and write.
void CPhysicsChunk::QueueBlockUpdate(uint32_t requester, uint32_t lx, uint32_t ly, uint32_t lz, uint32_t cell,
                                     uint16_t newId, uint8_t newData)
{
    BlockUpdate update;
    update.m_sides = SideFlagsOf(lx, ly, lz);
    update.m_newId = newId;
    update.m_newData = newData;
    update.m_lx = lx;
    update.m_ly = ly;
    update.m_lz = lz;
    update.m_cell = cell;
    update.m_requester = requester;
    m_blockUpdates.Push(update);
}

void CPhysicsChunk::RunBlockUpdates()
{
    // A chunk that is not live leaves its queue untouched, so the updates wait for a run that
    // finds it live.
    if (m_state.load() != kStateLive || m_blockUpdates.Count() == 0) {
        return;
    }
    // The use count lasts for the whole batch, which keeps DropSnapshot from discarding the pages
    // between two updates.
    const SnapshotUse snapshot(*this);  // a removal asks it whether water flows in
    MarkEncodeNeeded();
    uint8_t sides = 0;
    bool anyRemoval = false;
    BlockUpdate update;
    while (m_blockUpdates.TryPop(update)) {
        // Cells come from the queue's producers; one past the column would write outside it.
        if (update.m_cell >= static_cast<uint32_t>(kChunkCells) || update.m_ly > 255) {
            continue;
        }
        ApplyOneUpdate(update, sides, anyRemoval);
    }
    // The side bits were gathered over the whole batch, so a neighbour is woken once however many
    // border cells changed.
    WakeNeighbours(sides);
    if (m_owner != nullptr) {
        m_owner->RequestSolidMesh();
        m_owner->SetFluidPending();
    }
}

void CPhysicsChunk::ApplyOneUpdate(const BlockUpdate& update, uint8_t& sides, bool& anyRemoval)
{
    const uint32_t cell = update.m_cell;
    // Read before SetBlock overwrites it: the removal test and the drop both need the old id.
    const uint16_t oldId = ReadCell(cell).m_blockId;
    const bool removal = oldId != 0 && update.m_newId == 0;

    // The ly test keeps cell - 1 inside the column. Cell 256 is the top of its column, and 255 is
    // already the bottom of the one before.
    const bool shade = update.m_ly < 255 && IsShadedBy(ReadCell(cell - 1));

    uint16_t newId = update.m_newId;
    uint8_t data = update.m_newData;
    if (newId == Actors::Water) {
        // 15 is the source bit 8 plus level 7, so placed or refilled water is a full source
        // whatever data the request carried.
        data = 15;
    } else if (removal && WaterRefills(update)) {
        newId = Actors::Water;
        data = 15;
    }

    SetBlock(static_cast<uint16_t>(cell), newId, data);
    StoreCellFlags(cell, shade ? kSkyBit : 0);
    StoreCellData(cell, data);

    UpdateSkyBelow(update, shade || IsSkyBlocking(newId, data));
    // Removal was judged by the requested id, so a block whose place water takes at once still
    // drops its item.
    if (removal) {
        DropBrokenBlock(update, oldId);
    }
    sides |= update.m_sides;
    anyRemoval |= removal;
}

// Water takes the cell when the cells above and below are filled, all four sides hold a known
// block type, and a liquid source is above or beside it. With a source at +X and stone elsewhere
// it refills; with one side open it does not.
bool CPhysicsChunk::WaterRefills(const BlockUpdate& update) const
{
    const uint32_t cell = update.m_cell;
    const BlockCell above = update.m_ly < 255 ? ReadCell(cell - 1) : BlockCell{};
    // Under the bottom layer id 1 stands in, so the world's floor counts as filled.
    const uint16_t belowId = update.m_ly > 0 ? ReadCell(cell + 1).m_blockId : uint16_t{1};
    if (above.m_blockId == 0 || belowId == 0) {
        return false;
    }
    const auto isSource = [](uint16_t id, uint8_t data) {
        const Actors::CItemBlock* type = FindBlockType(id);
        return type != nullptr && type->m_liquid != 0 && (data & 8) != 0;
    };
    bool source = isSource(above.m_blockId, above.m_data);
    const int index = SnapshotIndexOfCell(cell);
    // The sides come from the snapshot because they may belong to another chunk; its one-cell
    // border keeps these offsets in range even at x or z 0 and 15.
    for (int offset : {-4608, 4608, -256, 256}) {
        uint32_t entry = 0;
        {
            std::shared_lock lock(m_snapshotLock);
            entry = m_snapshot[index + offset];
        }
        const auto id = static_cast<uint16_t>(entry >> 16);
        if (FindBlockType(id) == nullptr) {
            // A side without a block type rules out the refill even if a source was already found.
            return false;
        }
        source = source || isSource(id, static_cast<uint8_t>(entry >> 8));
    }
    return source;
}

void CPhysicsChunk::UpdateSkyBelow(const BlockUpdate& update, bool shade)
{
    // Exactly ly steps reach the bottom: from ly 3 the walk covers cell + 1 to cell + 3, the last
    // at ly 0.
    for (uint32_t below = 1; below <= update.m_ly; ++below) {
        const uint32_t cell = update.m_cell + below;
        const BlockCell value = ReadCell(cell);
        shade = shade || IsSkyBlocking(value.m_blockId, value.m_data);
        StoreCellFlags(cell, shade ? kSkyBit : 0);
    }
}

void CPhysicsChunk::DropBrokenBlock(const BlockUpdate& update, uint16_t oldId)
{
    const Actors::CItemBlock* type = FindBlockType(oldId);
    if (type == nullptr || m_owner == nullptr) {
        return;
    }
    float point[3];
    CellCentre(update.m_cell, point);
    const auto cell = static_cast<uint16_t>(update.m_cell);
    // This flag governs the main drop alone; the extra drop below is rolled either way.
    if (type->m_dropsItem != 0) {
        uint32_t drop = type->m_id;
        const float p = type->m_altDropChance;
        if (p != 0.0f) {
            // Scales the 64-bit draw to the range 0 to 1, so a chance of 0.25 picks the
            // alternative about one time in four.
            const double r = static_cast<double>(m_random()) * 0x1p-64;
            drop = p > r ? type->m_altDropId : type->m_id;
        } else if (type->m_altDropId != 0) {
            // An alternative id with a zero chance is no gamble: it replaces the block's own id
            // every time.
            drop = type->m_altDropId;
        }
        SpawnBlockDrop(cell, drop, point);
    }
    // A type with an extra drop but no one-in count would divide by zero; it has no extra drop.
    if (type->m_extraDropId != 0 && type->m_extraDropOneIn != 0 && m_random() % type->m_extraDropOneIn == 0) {
        SpawnBlockDrop(cell, type->m_extraDropId, point);
    }
    if (m_owner->HasNetworkEndpoint() && update.m_ly < 255 &&
        ReadCell(update.m_cell - 1).m_blockId == Actors::TallGrass) {
        // Tall grass cannot outlive the block under it. Its removal goes to the owner as a change
        // one unit higher, and its cell is not written here.
        Multiverse::BlockChange change;
        change.m_flags = Multiverse::BlockChange::kSilent;
        change.m_newData = kDefaultOrientation;
        change.m_oldData = kDefaultOrientation;
        change.m_newId = 0;
        change.m_oldId = Actors::TallGrass;
        change.m_requester = -1;
        change.m_position[0] = point[0];
        change.m_position[1] = point[1] + 1.0f;
        change.m_position[2] = point[2];
        m_owner->PushBlockChange(change);
    }
}

namespace {

// The four side bits of a border change and the neighbour slot each one wakes.
constexpr struct {
    uint8_t side;
    int slot;
} kWakeSides[4] = {{SideNegX, NeighbourNegX}, {SidePosX, NeighbourPosX}, {SidePosZ, NeighbourPosZ},
                   {SideNegZ, NeighbourNegZ}};

// Call fn with the owner of every neighbour on the given sides that has one.
template <typename Fn>
void ForEachNeighbourOwner(CPhysicsChunk* const* pNeighbours, uint8_t sides, Fn&& fn)
{
    // Two side bits wake two neighbours; diagonal ones have no entry and are not called.
    for (const auto& s : kWakeSides) {
        CPhysicsChunk* pNeighbour = pNeighbours[s.slot];
        if ((sides & s.side) != 0 && pNeighbour != nullptr && pNeighbour->m_owner != nullptr) {
            fn(*pNeighbour->m_owner);
        }
    }
}

}  // namespace

void CPhysicsChunk::WakeNeighbours(uint8_t sides)
{
    ForEachNeighbourOwner(m_neighbours, sides, [](IChunkOwner& owner) {
        owner.RequestSolidMesh();
        owner.SetFluidPending();
    });
}

// Unlike WakeNeighbours, this asks for the liquid mesh alone and does not mark fluid as pending.
void CPhysicsChunk::WakeNeighbourLiquids(uint8_t sides)
{
    ForEachNeighbourOwner(m_neighbours, sides, [](IChunkOwner& owner) { owner.RequestLiquidMesh(); });
}

void CPhysicsChunk::TickDropsAndRemovals()
{
    TickDropsAndRemovals(App::CFrameContext::Get().m_networkClock.m_delta);
}

void CPhysicsChunk::TickDropsAndRemovals(float dt)
{
    const bool live = m_state.load() == kStateLive;
    const bool host = m_owner != nullptr && m_owner->IsHost();
    if (m_itemDrops.Count() != 0) {
        // The host's drop inside a block asks the snapshot which way out is open.
        std::optional<SnapshotUse> snapshot;
        // Declared outside this test so that the snapshot use lasts through UpdatePass.
        if (host && live) {
            snapshot.emplace(*this);
        }
        m_itemDrops.UpdatePass(dt, host, live);
    }
    // Drops are updated in any state, but queued removals stay queued until the chunk is live.
    if (!live) {
        return;
    }
    uint32_t id = 0;
    while (m_lostRemovals.TryPop(id)) {
        IChunkActor* pRemoved = nullptr;
        m_losts.Erase(id, pRemoved);
    }
}

}  // namespace Physics
