#pragma once
// What the player registry hands each of its pawns of the running game: the block store they move, strike and place
// in, the universe's source-block map, the block-break pass's ring, the random draws of their death drops and the player's files.

#include <cstdint>
#include <functional>

#include "core/locked_map.h"
#include "core/ring_queue.h"
#include "graphics/post_block_break.h"
#include "world/universe.h"

namespace Multiverse {
class CEnvFog;
class CWorld;
}

namespace Physics {
class CPhysicalWorld;
}

namespace Actors {

using SourceBlockMap = CLockedMap<Multiverse::WorldBlockIndexKey, uint16_t, Multiverse::WorldBlockIndexKeyHash>;

class CPlayerPawn;

struct PawnWorld {
    Physics::CPhysicalWorld* m_blockStore = nullptr;
    // The world whose clients stream the chunks around each pawn; none in tests without one.
    Multiverse::CWorld* m_world = nullptr;
    SourceBlockMap* m_sourceBlocks = nullptr;
    CRingQueue<Graphics::BlockBreakMark>* m_breakMarks = nullptr;
    // Uniform 64-bit draws; tests fix them.
    std::function<uint64_t()> m_random;
    // Gives a pawn the parts other code owns (its item interface and vitals) as the registry makes it, before it
    // enters the world; without it a pawn keeps the parts that only hold what its records carry.
    std::function<void(CPlayerPawn&)> m_fitParts;
    // The host's player and inventory files of a pawn: loaded as it enters the world, saved as it leaves. Called
    // without the pawn's lock.
    std::function<void(CPlayerPawn&)> m_loadPlayerFiles;
    std::function<void(CPlayerPawn&)> m_savePlayerFiles;
    // The host's clock in seconds, which bounds how fast a remote pawn may move; the steady clock when none is given
    // (games that run their frames faster than the wall clock give their own).
    std::function<double()> m_hostSeconds;
    // Hands the heap's freed memory back to the system, after players have left (none in tests without one).
    std::function<void()> m_giveBackHeap;
    // The running world's fog, which the name tags fade with.
    const Multiverse::CEnvFog* m_fog = nullptr;
};

}  // namespace Actors
