#pragma once
// The program's run: the start-up passes, the frame loop until the quit message, the shutdown, the release of
// everything still queued for deferred destruction, and the arena given back. Returns the quit message's value.

#include <cstdint>
#include <functional>
#include <string>

namespace App {

class CAppBase;

// Test aids.
struct RunOptions {
    // When above 0, the program quits with 0 after this many frames.
    uint32_t quitAfterFrames = 0;
    // When named, every frame appends a line to this file: the steady clock in microseconds when the frame ended
    // (the clock every process on the machine shares) and the frame's stage as frameStage names it.
    std::string frameLog;
    std::function<const char*()> frameStage;
};

int32_t RunProgram(CAppBase& app, const RunOptions& options = {});

}  // namespace App
