#pragma once
// The game's sounds: synthesised from short recipes (clicks, hits, hums, insects, water, explosion, flame) and
// encoded as Ogg Vorbis. Looping sounds carry the loop comment: exactly two comments, "VevuVuRe" with its
// terminating zero (9 bytes), then 8 bytes of i32 loop start and i32 loop end in sample frames, little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace Bake {

struct SoundFile {
    std::string path;  // under Audio/, as the game spells it after "../Resources/Audio/"
    std::vector<uint8_t> ogg;
    bool loops = false;
};

inline constexpr int kSoundRate = 44100;

// Every distinct sound file; false with the reason when the encoder fails.
bool BakeSounds(std::vector<SoundFile>& sounds, std::string* pError);

}  // namespace Bake
