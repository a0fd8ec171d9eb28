#pragma once
// The sounds a pawn makes, in one place: block breaks, the laser's breaking loop, the water splash and entry. Each
// goes to a pooled or prepared voice of the audio engine; nothing is created while playing.

#include <cstdint>

#include "core/math_types.h"

namespace Actors {

class CPlayerAudio;

void PlayBlockBreak(uint16_t blockId, const Math::Vector4& position);
void PlaySplash(const Math::Vector4& position);
void PlayWaterEnter(const Math::Vector4& position);

bool IsBreakingLoopPlaying(CPlayerAudio& audio);
// Moves the breaking loop to the position and starts it.
void PlayBreakingLoopAt(CPlayerAudio& audio, const Math::Vector4& position);
// Fades the breaking loop out (rate 5).
void FadeBreakingLoop(CPlayerAudio& audio);

}  // namespace Actors
