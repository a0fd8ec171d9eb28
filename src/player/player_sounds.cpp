/*
 * Forwards a pawn's sound requests to voices that already exist: breaks and water sounds to the
 * shared engine's pools, the breaking loop to the pawn's own CPlayerAudio.
 */
#include "player/player_sounds.h"

#include "audio/player_audio.h"
#include "audio/vosk_audio.h"

namespace Actors {

void PlayBlockBreak(uint16_t blockId, const Math::Vector4& position)
{
    Audio::CVoskAudio::Get().m_blocksPool.PlayBreak(blockId, position);
}

void PlaySplash(const Math::Vector4& position)
{
    Audio::CVoskAudio::Get().m_liquidPool.PlaySplash(position);
}

void PlayWaterEnter(const Math::Vector4& position)
{
    Audio::CVoskAudio::Get().m_liquidPool.PlayEnter(position);
}

bool IsBreakingLoopPlaying(CPlayerAudio& audio)
{
    return audio.m_blockBreak.IsSounding();
}

void PlayBreakingLoopAt(CPlayerAudio& audio, const Math::Vector4& position)
{
    audio.m_blockBreak.PlayAt(position);
}

void FadeBreakingLoop(CPlayerAudio& audio)
{
    // Resets the whole CPlayerAudio, where the two loop functions above touch m_blockBreak alone.
    audio.Reset();
}

}  // namespace Actors
