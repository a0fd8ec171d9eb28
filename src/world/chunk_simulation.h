#pragma once
// The work a world chunk schedules and calls but the chunk's simulation owns: the random tick and fluid flow (run as
// the chunk's priority-3 jobs on the host), the item drops and creatures of its tick, its chunk data and drawing, and
// a client's share of the host's group and liquid messages.

#include <cstdint>
#include <span>
#include <vector>

#include "world/chunk_stores.h"
#include "world/physics_chunk.h"

namespace Multiverse {

class CWorldChunk;
struct BlockBreakGroupPacket;
struct BlockPlaceGroupPacket;

void RunRandomTick(CWorldChunk& chunk);
void RunFluidFlow(CWorldChunk& chunk);
// Every chunk-map tick, with the network clock's delta: item-drop upkeep and the chunk's queued creature work.
void TickPhysicsChunk(CWorldChunk& chunk, float dt);
// The records of the chunk's drops and creatures as chunk data carries them (50 and 36 bytes each); the count.
uint32_t CollectDropRecords(CWorldChunk& chunk, std::vector<uint8_t>& out);
uint32_t CollectLostRecords(CWorldChunk& chunk, std::vector<uint8_t>& out);
void DrawItemDrops(CWorldChunk& chunk);
// A client applies the host's group and liquid messages to a loaded physics chunk.
void ApplyBreakGroup(Physics::CPhysicsChunk& chunk, const BlockBreakGroupPacket& packet);
void ApplyPlaceGroup(Physics::CPhysicsChunk& chunk, const BlockPlaceGroupPacket& packet);
void ApplyLiquidCells(Physics::CPhysicsChunk& chunk, std::span<const uint8_t> cells);

}  // namespace Multiverse
