#include "world/chunk_simulation.h"

#include "world/world_chunk.h"

namespace Multiverse {

void RunRandomTick(CWorldChunk& /*chunk*/)
{
    // The random tick (growth, creature spawning) joins here.
}

void RunFluidFlow(CWorldChunk& /*chunk*/)
{
    // Fluid flow joins here.
}

void TickPhysicsChunk(CWorldChunk& chunk)
{
    chunk.m_physics.TickDropsAndRemovals();
}

uint32_t CollectDropRecords(CWorldChunk& /*chunk*/, std::vector<uint8_t>& /*out*/)
{
    // The chunk's item drops join here.
    return 0;
}

uint32_t CollectLostRecords(CWorldChunk& /*chunk*/, std::vector<uint8_t>& /*out*/)
{
    // The chunk's creatures join here.
    return 0;
}

void SpawnItemDrop(CWorldChunk& /*chunk*/, uint32_t /*itemId*/, uint8_t /*count*/, uint16_t /*cell*/,
                   const float /*position*/[3])
{
    // The item drops join here.
}

void PickUpForPawn(CWorldChunk& /*chunk*/, uint32_t /*playerId*/, const PawnPtr& /*pawn*/)
{
    // The drops' pick-up check joins here.
}

void DrawItemDrops(CWorldChunk& /*chunk*/)
{
    // The drops' drawing joins here.
}

void DropStorageContents(CWorldChunk& /*chunk*/, uint16_t /*cell*/, const Actors::BlockStorageData& /*contents*/,
                         const Physics::PlayerSet& /*viewers*/)
{
    // A removed storage's contents become drops and its viewers are closed, here.
}

void CloseTerminalUsers(CWorldChunk& /*chunk*/, uint16_t /*cell*/, const Physics::PlayerSet& /*users*/)
{
    // A removed terminal's users are closed here.
}

void ApplyBreakGroup(Physics::CPhysicsChunk& /*chunk*/, const BlockBreakGroupPacket& /*packet*/)
{
    // The client's group break joins here.
}

void ApplyPlaceGroup(Physics::CPhysicsChunk& /*chunk*/, const BlockPlaceGroupPacket& /*packet*/)
{
    // The client's group placement joins here.
}

void ApplyLiquidCells(Physics::CPhysicsChunk& /*chunk*/, std::span<const uint8_t> /*cells*/)
{
    // The client's liquid cells join here.
}

}  // namespace Multiverse
