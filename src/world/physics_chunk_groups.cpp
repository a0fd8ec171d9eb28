// Changes that reach beyond one cell: the host's group break of leaves that lost their wood, and the groups of
// changes the host sends (broken leaves, a grown tree) applied on the chunks that own their cells.

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "blocks/item_id.h"
#include "world/physics_chunk.h"

namespace Physics {

namespace {

constexpr int kSearchDepth = 8;
constexpr int kLeafReach = 4;  // leaves stay while within this many leaf steps of a log

// The six neighbours of a position, in the order -X, +X, +Y, -Y, +Z, -Z.
constexpr int kSteps[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

struct Position {
    int x = 0;
    int y = 0;
    int z = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

struct PositionHash {
    size_t operator()(const Position& p) const
    {
        return static_cast<size_t>((static_cast<uint64_t>(p.x + 64) << 32) ^ (static_cast<uint64_t>(p.y) << 12) ^
                                   static_cast<uint64_t>(p.z + 64));
    }
};

// One cell of a group, in the chunk that owns it.
struct GroupCell {
    Position position;
    uint16_t id = 0;
    CPhysicsChunk* pChunk = nullptr;
    int lx = 0;
    int ly = 0;
    int lz = 0;
};

}  // namespace

// A position relative to this chunk as a cell of its owner; false when the layer is outside the world or the owning
// chunk is not linked.
bool CPhysicsChunk::ResolveGroupCell(int x, int y, int z, CPhysicsChunk*& pChunk, int& lx, int& lz)
{
    if (y < 0 || y > 255) {
        return false;
    }
    lx = x;
    lz = z;
    pChunk = ChunkHolding(lx, lz);
    return pChunk != nullptr;
}

void CPhysicsChunk::BreakGroup(int startX, int startY, int startZ)
{
    const Position start{startX, startY, startZ};
    // The cell at a position, air when it cannot be read.
    const auto read = [this](const Position& p, GroupCell& out) {
        out = GroupCell{p};
        if (!ResolveGroupCell(p.x, p.y, p.z, out.pChunk, out.lx, out.lz)) {
            return;
        }
        out.ly = p.y;
        out.id = out.pChunk->ReadCell(MakeCellIndex(out.lx, out.ly, out.lz)).m_blockId;
    };

    // Search: leaves next to the broken cell, logs and near leaves behind them.
    struct Item {
        Position position;
        int depth;
    };
    std::deque<Item> queue{{start, 0}};
    std::vector<GroupCell> group;
    std::unordered_set<Position, PositionHash> inGroup;
    std::vector<Position> logs;
    const auto expand = [&](const Item& item) {
        for (const auto& step : kSteps) {
            queue.push_back({{item.position.x + step[0], item.position.y + step[1], item.position.z + step[2]},
                             item.depth + 1});
        }
    };
    while (!queue.empty()) {
        const Item item = queue.front();
        queue.pop_front();
        if (item.depth > kSearchDepth || inGroup.count(item.position) != 0) {
            continue;
        }
        if (item.depth == 0) {
            expand(item);
            continue;
        }
        if (item.position == start) {
            continue;
        }
        GroupCell cell;
        read(item.position, cell);
        const bool joins = (cell.id == Actors::Leaves && item.depth <= kLeafReach) ||
                           (cell.id == Actors::WoodLog && item.depth >= 2);
        if (!joins) {
            continue;
        }
        group.push_back(cell);
        inGroup.insert(item.position);
        if (cell.id == Actors::WoodLog) {
            logs.push_back(item.position);
        }
        expand(item);
    }

    // Support: every log keeps the leaves within four leaf steps of it.
    const bool anyLeaves = std::any_of(group.begin(), group.end(), [](const GroupCell& c) {
        return c.id == Actors::Leaves;
    });
    if (anyLeaves) {
        for (const Position& log : logs) {
            inGroup.erase(log);
            std::unordered_set<Position, PositionHash> seen{log};
            std::deque<Item> walk{{log, 0}};
            while (!walk.empty()) {
                const Item item = walk.front();
                walk.pop_front();
                if (item.depth >= kLeafReach) {
                    continue;
                }
                for (const auto& step : kSteps) {
                    const Position next{item.position.x + step[0], item.position.y + step[1],
                                        item.position.z + step[2]};
                    if (next == start || !seen.insert(next).second) {
                        continue;
                    }
                    GroupCell cell;
                    read(next, cell);
                    if (cell.id != Actors::Leaves) {
                        continue;
                    }
                    inGroup.erase(next);
                    walk.push_back({next, item.depth + 1});
                }
            }
        }
    }

    // Break what is left, fading, and tell the clients.
    std::vector<Math::VectorInt3> broken;
    for (const GroupCell& cell : group) {
        if (inGroup.count(cell.position) == 0) {
            continue;
        }
        const uint16_t index = MakeCellIndex(cell.lx, cell.ly, cell.lz);
        cell.pChunk->QueueBlockUpdate(0, static_cast<uint32_t>(cell.lx), static_cast<uint32_t>(cell.ly),
                                      static_cast<uint32_t>(cell.lz), index, 0, kDefaultOrientation);
        if (m_owner != nullptr) {
            m_owner->AddBlockFade({cell.pChunk->m_origin.x + cell.lx, cell.ly, cell.pChunk->m_origin.z + cell.lz},
                                  cell.id);
        }
        broken.push_back({cell.position.x, cell.position.y, cell.position.z});
    }
    if (m_owner != nullptr) {
        m_owner->SendBreakGroup(broken);
    }
}

void CPhysicsChunk::ApplyBreakGroup(std::span<const Math::VectorInt3> cells)
{
    for (const Math::VectorInt3& p : cells) {
        ApplyGroupCell(p.x, p.y, p.z, Actors::Air, true);
    }
}

void CPhysicsChunk::ApplyPlaceGroup(std::span<const Multiverse::BlockPlaceRecord> placements)
{
    for (const Multiverse::BlockPlaceRecord& p : placements) {
        ApplyGroupCell(p.m_x, p.m_y, p.m_z, p.m_blockId, false);
    }
}

void CPhysicsChunk::ApplyGroupCell(int x, int y, int z, uint16_t id, bool fade)
{
    CPhysicsChunk* pChunk = nullptr;
    int lx = 0;
    int lz = 0;
    if (!ResolveGroupCell(x, y, z, pChunk, lx, lz)) {
        return;
    }
    const uint16_t index = MakeCellIndex(lx, y, lz);
    bool refused = false;
    if (pChunk->DeferIfNotLoaded(index, id, kDefaultOrientation, false, refused)) {
        return;
    }
    const uint16_t current = pChunk->ReadCell(index).m_blockId;
    pChunk->QueueBlockUpdate(0, static_cast<uint32_t>(lx), static_cast<uint32_t>(y), static_cast<uint32_t>(lz), index,
                             id, kDefaultOrientation);
    if (fade && m_owner != nullptr) {
        m_owner->AddBlockFade({pChunk->m_origin.x + lx, y, pChunk->m_origin.z + lz}, current);
    }
}

}  // namespace Physics
