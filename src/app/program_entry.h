#pragma once
// The program's run: the start-up passes, the frame loop until the quit message, the shutdown, the release of
// everything still queued for deferred destruction, and the arena given back. Returns the quit message's value.

#include <cstdint>

namespace App {

class CAppBase;

// A test aid: when above 0, the program quits with 0 after this many frames.
struct RunOptions {
    uint32_t quitAfterFrames = 0;
};

int32_t RunProgram(CAppBase& app, const RunOptions& options = {});

}  // namespace App
