/*
 * Feeds the audio tests from two sources: the baked package, loaded into the process-wide resource
 * object, and tones synthesised and encoded in memory. A test package runs the shared setup first,
 * then writes its files to a temporary folder and reads the index back from there, so its sounds
 * take the same route through a package as the baked ones.
 */
#include "audio/baked_sounds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio_resource_hooks.h"
#include "bake/package_writer.h"
#include "bake/sound_baker.h"
#include "core/linear_arena.h"
#include "game/game_info.h"
#include "graphics/resource_manifest.h"
#include "support/file_bytes.h"

namespace TestAudio {

std::string BakedPackagePath()
{
    return std::string(ORRIVANE_RESOURCES_DIR) + "/Packages/pack.vxp";
}

void EnsureBakedSounds()
{
    // The static's initialiser runs on the first call only, and the language makes concurrent
    // first callers wait for it. An arena that already exists is kept, since other setup may have
    // created it.
    static const bool done = [] {
        if (CLinearArena::Get().m_block == nullptr) {
            CLinearArena::Get().Create(256u << 20);
        }
        Resources::CResourcePack& pack = Resources::CResourcePack::Get();
        EXPECT_TRUE(pack.LoadIndex(BakedPackagePath().c_str()));
        Audio::InstallResourceHooks(pack);
        // The manifest's sounds, as its load makes them (its other resources are not needed here).
        for (const App::ManifestSound& sound : App::ManifestSounds()) {
            const std::string path = "../Resources/Audio/" + std::string(sound.file);
            pack.m_hooks.m_newAudioBuffer(path.c_str(), HashName(sound.name), sound.streamed);
        }
        return true;
    }();
    (void)done;
}

void SetPendingVolumes(const App::AudioSettings& volumes)
{
    App::CGameInfo::Get().m_settings.m_audio.m_pending = volumes;
}

std::vector<float> Tone(size_t frames, int channels)
{
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double hertz = 330.0 * (c + 1);
            // Samples are interleaved, so with two channels frame 3 of channel 1 lands at index 3
            // * 2 + 1 = 7 and belongs to a 660 Hz tone.
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(0.5 * std::sin(6.283185307179586 * hertz * static_cast<double>(i) / 44100.0));
        }
    }
    return samples;
}

std::vector<uint8_t> EncodeTone(size_t frames, int channels, const std::vector<std::string>& comments)
{
    std::vector<uint8_t> ogg;
    EXPECT_TRUE(Bake::EncodeVorbis(Tone(frames, channels), channels, 44100, comments, 7, ogg));
    return ogg;
}

CTestPackage::CTestPackage(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
{
    EnsureBakedSounds();  // buffers keep their paths and samples in the arena
    Bake::CPackageWriter writer;
    for (const auto& [path, bytes] : files) {
        writer.Add(Resources::ResourceKind::Audio, path, bytes);
    }
    const std::filesystem::path path = m_folder.Path() / "pack.vxp";
    TestFiles::WriteBytes(path, writer.Bytes());
    EXPECT_TRUE(m_pack->LoadIndex(path.string().c_str()));
}

}  // namespace TestAudio
