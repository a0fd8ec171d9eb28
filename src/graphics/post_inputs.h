#pragma once
// What the post effects read from the rest of the game without depending on it: the pending video settings (the
// effects' options and the grain's picture values) and the environment's records for the lighting (fog, sky,
// the two lighting colours and the hour). The settings' owner points the renderer at its pending video block
// once; the running world installs the function that reads its environment. Until then the effects read the
// settings' defaults and see no universe. Main thread.

#include <cstdint>
#include <functional>

#include "core/sky_patches.h"
#include "gameinfo/settings_blocks.h"

namespace Graphics {

// The pending video block the effects read; none returns to the defaults.
void SetVideoSettingsSource(const App::VideoSettings* pPending);
const App::VideoSettings& PendingVideoSettings();

struct EnvironmentRecords {
    float fog[4] = {};      // start, end, 1 when fog is on, 1
    float sky[4] = {};      // day factor, source proximity, 0, 0
    float colour1[4] = {};  // the ambient light
    float colour2[4] = {};  // the light of the sun
    int32_t hour = 0;       // of the world clock, read under its lock
    const App::SkyPatches* skyPatches = nullptr;  // where a sun, moon or star may show, kept by the environment
};

// Fills the records of the running world and answers true, or answers false while there is no universe.
using EnvironmentReader = std::function<bool(EnvironmentRecords&)>;
void SetEnvironmentReader(EnvironmentReader reader);
bool ReadEnvironment(EnvironmentRecords& records);

}  // namespace Graphics
