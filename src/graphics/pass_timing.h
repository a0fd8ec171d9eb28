#pragma once
// The pass-timing read-out, a measuring aid: with a log file named, the backend stamps the GPU clock after every
// pass of each frame and counts the pass's draws and triangles, and every so many frames appends to the file a
// table of the passes (milliseconds, draws and triangles per frame) and of the CPU time each of the process's
// threads spent per frame, and once more for the frames since when the device is shut down. Without a file nothing
// is stamped or counted, so the default frame pays nothing.
// The stamps themselves cost a little on a software device (each one hands the work so far to its rasteriser), and
// there a pass's figure is not what the pass costs the frame: small passes read several times that. The bloom's ten
// passes in a frame without glow (every draw skipped) read 7-9 ms, yet taking them out of the frame whole saves
// under 1 ms. What a change saves is measured on whole frames; the table says where the passes lie.

#include <string>

namespace Graphics {

// Set before the graphics device is made; an empty path leaves the timing off.
void SetPassLogPath(std::string path);
const std::string& PassLogPath();

}  // namespace Graphics
