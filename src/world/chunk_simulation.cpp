/*
 * Connects a world chunk to the physics chunk it holds and converts between records and message
 * bytes. Ticks and drawing are passed straight on to m_physics. For outgoing chunk data, drops and
 * creatures are gathered as fixed-size records, cut to what a byte can count and laid end to end
 * in a buffer. Incoming group and liquid messages go the other way: each entry is parsed at fixed
 * offsets, and the whole list reaches the physics chunk in one call.
 */
#include "world/chunk_simulation.h"

#include <algorithm>

#include "core/frame_context.h"
#include "network/block_records.h"
#include "network/wire_bytes.h"
#include "world/world.h"
#include "world/world_chunk.h"

namespace Multiverse {

void RunRandomTick(CWorldChunk& chunk) { chunk.m_physics.RandomTick(); }

void RunFluidFlow(CWorldChunk& chunk) { chunk.m_physics.FlowFluids(); }

void TickPhysicsChunk(CWorldChunk& chunk, float dt) { chunk.m_physics.TickDropsAndRemovals(dt); }

// Sizes out to the records kept, replacing what it held. With 300 drops, 255 are copied, filling
// 12,750 bytes, and the other 45 are left out.
uint32_t CollectDropRecords(CWorldChunk& chunk, std::vector<uint8_t>& out)
{
    std::vector<ItemDropRecord> drops;
    chunk.m_physics.m_itemDrops.CollectSaveData(drops);
    // The message counts its drops in a byte.
    const size_t count = std::min<size_t>(drops.size(), 255);
    out.resize(count * sizeof(ItemDropRecord));
    for (size_t i = 0; i < count; ++i) {
        std::copy(drops[i].begin(), drops[i].end(), out.begin() + static_cast<std::ptrdiff_t>(i * drops[i].size()));
    }
    return static_cast<uint32_t>(count);
}

uint32_t CollectLostRecords(CWorldChunk& chunk, std::vector<uint8_t>& out)
{
    // A chunk outside a map, or a world without creatures, answers 0 and leaves out untouched, so
    // the returned count tells what was written, not the buffer's size.
    CWorld* pWorld = chunk.m_map != nullptr ? chunk.m_map->GetWorld() : nullptr;
    if (pWorld == nullptr || pWorld->m_creatures == nullptr) {
        return 0;
    }
    std::vector<LostRecord> losts;
    pWorld->m_creatures->CollectLosts(chunk.m_physics, losts);
    // The message counts its creatures in a byte.
    const size_t count = std::min<size_t>(losts.size(), 255);
    out.resize(count * sizeof(LostRecord));
    for (size_t i = 0; i < count; ++i) {
        std::copy(losts[i].begin(), losts[i].end(), out.begin() + static_cast<std::ptrdiff_t>(i * losts[i].size()));
    }
    return static_cast<uint32_t>(count);
}

void DrawItemDrops(CWorldChunk& chunk)
{
    chunk.m_physics.m_itemDrops.DrawDrops(App::CFrameContext::Get().m_frameClock.m_delta);
}

void ApplyBreakGroup(Physics::CPhysicsChunk& chunk, const BlockBreakGroupPacket& packet)
{
    std::vector<Math::VectorInt3> cells(packet.m_count);
    for (uint32_t i = 0; i < packet.m_count; ++i) {
        const uint8_t* entry = packet.m_cells.data() + i * BlockBreakGroupPacket::kEntrySize;
        cells[i] = {Network::GetI32(entry), Network::GetI32(entry + 4), Network::GetI32(entry + 8)};
    }
    chunk.ApplyBreakGroup(cells);
}

void ApplyPlaceGroup(Physics::CPhysicsChunk& chunk, const BlockPlaceGroupPacket& packet)
{
    std::vector<BlockPlaceRecord> placements(packet.m_count);
    for (uint32_t i = 0; i < packet.m_count; ++i) {
        // Entry layout: the id at byte 0, then the coordinates at 2, 6 and 10, unaligned, hence
        // the byte readers.
        const uint8_t* entry = packet.m_cells.data() + i * BlockPlaceGroupPacket::kEntrySize;
        placements[i] = {Network::GetU16(entry), Network::GetI32(entry + 2), Network::GetI32(entry + 6),
                         Network::GetI32(entry + 10)};
    }
    chunk.ApplyPlaceGroup(placements);
}

void ApplyLiquidCells(Physics::CPhysicsChunk& chunk, std::span<const uint8_t> cells)
{
    // The division rounds down, so a partial record at the end is ignored.
    std::vector<Physics::LiquidCell> parsed(cells.size() / LiquidPlaceGroupData::kCellBytes);
    for (size_t i = 0; i < parsed.size(); ++i) {
        const uint8_t* record = cells.data() + i * LiquidPlaceGroupData::kCellBytes;
        parsed[i] = {Network::GetU32(record), record[4], Network::GetU16(record + 5)};
    }
    chunk.ApplyLiquidGroup(parsed);
}

}  // namespace Multiverse
