#pragma once
// The work a world chunk schedules and calls but other code owns: the random tick and fluid flow (run as the
// chunk's priority-3 jobs on the host), the item drops and creatures of its tick, chunk data and drawing, and the
// host's side effects of removed storages and terminals.

#include <cstdint>
#include <span>
#include <vector>

#include "world/chunk_stores.h"
#include "world/physics_chunk.h"
#include "world/world_links.h"

namespace Multiverse {

class CWorldChunk;
struct BlockBreakGroupPacket;
struct BlockPlaceGroupPacket;

void RunRandomTick(CWorldChunk& chunk);
void RunFluidFlow(CWorldChunk& chunk);
// Every chunk-map tick: item-drop upkeep and the chunk's queued creature work.
void TickPhysicsChunk(CWorldChunk& chunk);
// The records of the chunk's drops and creatures as chunk data carries them (50 and 36 bytes each); the count.
uint32_t CollectDropRecords(CWorldChunk& chunk, std::vector<uint8_t>& out);
uint32_t CollectLostRecords(CWorldChunk& chunk, std::vector<uint8_t>& out);
// The host's drop of a broken block at a cell.
void SpawnItemDrop(CWorldChunk& chunk, uint32_t itemId, uint8_t count, uint16_t cell, const float position[3]);
// The host lets a pawn near the chunk pick up its drops.
void PickUpForPawn(CWorldChunk& chunk, uint32_t playerId, const PawnPtr& pawn);
void DrawItemDrops(CWorldChunk& chunk);
void DropStorageContents(CWorldChunk& chunk, uint16_t cell, const Actors::BlockStorageData& contents,
                         const Physics::PlayerSet& viewers);
void CloseTerminalUsers(CWorldChunk& chunk, uint16_t cell, const Physics::PlayerSet& users);
// A client applies the host's group and liquid messages to a loaded physics chunk.
void ApplyBreakGroup(Physics::CPhysicsChunk& chunk, const BlockBreakGroupPacket& packet);
void ApplyPlaceGroup(Physics::CPhysicsChunk& chunk, const BlockPlaceGroupPacket& packet);
void ApplyLiquidCells(Physics::CPhysicsChunk& chunk, std::span<const uint8_t> cells);

}  // namespace Multiverse
