#pragma once
// A test aid: every chunk of a world whose blocks are in, as one line "<x> <y> <z> <MD5 of its block ids and data>",
// so scripts can tell whether two players' worlds hold the same blocks. Transient cell flags are left out, and so are
// chunks with block changes still queued (they run them once a player is near enough to draw them).

#include <string>

namespace Multiverse {
class CWorld;
}

namespace App {

// False when the file cannot be written.
bool WriteChunkDump(Multiverse::CWorld& world, const std::string& path);

}  // namespace App
