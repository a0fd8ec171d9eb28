#pragma once
// The creatures' sounds through the audio engine: each creature's looping hum on its own source, and the pooled
// death sounds. The game installs it into its creature registry; without it creatures are silent.
//
// Threads: a loop is made on the model job's thread and then driven under its creature's lock; deaths come from
// the main and network threads and take the pool's mutex.

#include <memory>

#include "creatures/lost_sound.h"

namespace Actors {

class CLostAudio final : public ILostAudio {
public:
    // None when the sound is not registered.
    std::unique_ptr<ILostSound> CreateLoop(CGameObject& owner) override;
    void PlayDeath(const Math::Vector4& position) override;
};

// The one creature audio of the process.
CLostAudio& LostAudio();

}  // namespace Actors
