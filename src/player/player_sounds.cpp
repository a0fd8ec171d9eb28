#include "player/player_sounds.h"

namespace Actors {

void PlayBlockBreak(uint16_t, const Math::Vector4&) {}
void PlaySplash(const Math::Vector4&) {}
void PlayWaterEnter(const Math::Vector4&) {}
bool IsBreakingLoopPlaying(CPlayerAudio&) { return false; }
void PlayBreakingLoopAt(CPlayerAudio&, const Math::Vector4&) {}
void FadeBreakingLoop(CPlayerAudio&) {}

}  // namespace Actors
