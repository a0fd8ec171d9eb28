#pragma once
// The game's sounds: synthesised from short recipes (clicks, hits, hums, insects, water, explosion, flame) and
// encoded as Ogg Vorbis. Looping sounds carry the loop comment: exactly two comments, "VevuVuRe" with its
// terminating zero (9 bytes), then 8 bytes of i32 loop start and i32 loop end in sample frames, little-endian.

#include <cstdint>
#include <span>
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

// The two raw comments of the loop comment for a region in sample frames.
std::vector<std::string> LoopComments(int32_t start, int32_t end);

// Encodes samples (channels interleaved) as Ogg Vorbis with the given raw comments, taken byte for byte so a comment
// may hold zero bytes. A fixed stream serial keeps the bytes the same on every run.
bool EncodeVorbis(std::span<const float> samples, int channels, int rate, std::span<const std::string> comments,
                  uint32_t serial, std::vector<uint8_t>& out);

}  // namespace Bake
