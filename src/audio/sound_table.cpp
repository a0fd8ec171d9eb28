/*
 * Turns each table row into a buffer in the arena; the returned pointer is dropped because the
 * buffer registers itself with the pack.
 */
#include "audio/sound_table.h"

#include <string>

#include "audio/audio_buffer.h"
#include "core/linear_arena.h"

namespace Audio {

void RegisterSoundBuffers(Resources::CResourcePack& pack)
{
    for (const SoundEntry& sound : kSoundTable) {
        const std::string path = std::string(kAudioFolder) + std::string(sound.m_file);
        CLinearArena::Get().New<CAudioBuffer>(path, HashName(sound.m_name), sound.m_streamed, &pack);
    }
}

}  // namespace Audio
