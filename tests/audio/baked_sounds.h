#pragma once
// What the audio tests share: the linear arena and the game's baked sounds registered in the process's resource
// object (once per test program), and small packages of test files made on the spot.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gameinfo/settings_blocks.h"
#include "resources/resource_pack.h"
#include "support/temp_folder.h"

namespace TestAudio {

// Creates the arena, reads the baked package's index into the process's resource object and registers every sound
// of the manifest through the audio-buffer hook; later calls do nothing.
void EnsureBakedSounds();

// The baked package's path.
std::string BakedPackagePath();

// The settings' pending audio block, which every volume of the audio engine follows.
void SetPendingVolumes(const App::AudioSettings& volumes);

// A tone of the given length: interleaved samples, each channel at its own pitch.
std::vector<float> Tone(size_t frames, int channels);

// An Ogg Vorbis file of a tone, at 44.1 kHz, with raw comments.
std::vector<uint8_t> EncodeTone(size_t frames, int channels, const std::vector<std::string>& comments = {});

// A package of test files written to a temporary folder, with its own resource object. Paths are as a sound is
// asked for ("../Resources/Audio/...").
class CTestPackage {
public:
    explicit CTestPackage(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);

    Resources::CResourcePack& Pack() { return *m_pack; }

private:
    TestSupport::CTempFolder m_folder;
    std::unique_ptr<Resources::CResourcePack> m_pack = std::make_unique<Resources::CResourcePack>();
};

}  // namespace TestAudio
