#pragma once
// A test aid: every chunk of a world whose blocks are in, as one line "<x> <y> <z> <MD5 of its block ids and data>",
// so scripts can tell whether two players' worlds hold the same blocks. Transient cell flags are left out, and so are
// chunks with block changes still queued (they run them once a player is near enough to draw them).
//
// The cells the host changes on its own count alike with what they turn into: grass and dirt as one block (grass
// spreads onto lit dirt and dies under cover), and water, tall grass (which water washes away) and air as one empty
// cell (water flows and drains). The host sends each such change to the players there at that moment, so the worlds
// of a player who left and of a host who played on, or of one world saved and played again, differ there without
// being out of step. Every block a player breaks or places still shows.

#include <string>

namespace Multiverse {
class CWorld;
}
namespace Physics {
class CPhysicsChunk;
}

namespace App {

// The digest of one chunk's blocks as the dump writes it (32 lowercase hex digits).
std::string ChunkBlockDigest(const Physics::CPhysicsChunk& chunk);

// False when the file cannot be written.
bool WriteChunkDump(Multiverse::CWorld& world, const std::string& path);

}  // namespace App
