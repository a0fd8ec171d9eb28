#pragma once
// Interface sounds. Widgets keep the audio engine's prepared select and back sources and ask for them to play;
// the audio area sits above the toolkit, so it installs the function that plays a source at start-up. Until then
// (and in tests that install their own) a request plays nothing. Main thread.

#include <functional>

namespace Audio {
class CAudioSource;
}

namespace UI {

using SoundPlayer = std::function<void(Audio::CAudioSource*)>;

// Replaces the player; an empty function makes every request silent.
void SetSoundPlayer(SoundPlayer player);
// Plays the source when there is one.
void PlaySound(Audio::CAudioSource* pSource);

}  // namespace UI
