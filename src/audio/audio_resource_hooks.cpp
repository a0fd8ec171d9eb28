/*
 * Gives the pack a callback that builds sound buffers in the linear arena.
 */
#include "audio/audio_resource_hooks.h"

#include "audio/audio_buffer.h"
#include "core/linear_arena.h"
#include "resources/resource_pack.h"

namespace Audio {

void InstallResourceHooks(Resources::CResourcePack& pack)
{
    // The callback captures pack by reference, so pack must outlive it.
    pack.m_hooks.m_newAudioBuffer = [&pack](const char* path, uint64_t key, bool streamed) {
        CLinearArena::Get().New<CAudioBuffer>(path, key, streamed, &pack);
    };
}

}  // namespace Audio
