/*
 * Passes the vitals' effects to the film grain and the audio engine, unless an installed object
 * overrides them. Callers fetch the current object through GetVitalsFeedback for each use.
 */
#include "player/vitals_feedback.h"

#include <atomic>

#include "audio/vosk_audio.h"
#include "game/game_info.h"

namespace Actors {

namespace {
std::atomic<IVitalsFeedback*> g_feedback{nullptr};
}

void IVitalsFeedback::SetGrain(float first, float second, float third)
{
    float* grain = App::CGameInfo::Get().m_chaos.m_grain.m_grain;
    grain[0] = first;
    grain[1] = second;
    grain[2] = third;
}

void IVitalsFeedback::SetNoiseLevel(float level, bool active)
{
    Audio::CVoskAudio::Get().SetNoiseLevel(level, active);
}

void IVitalsFeedback::SetReverb(bool on)
{
    Audio::CVoskAudio::Get().UpdateHearing(on);
}

void IVitalsFeedback::PlayDeath(const Math::Vector4& position)
{
    Audio::CVoskAudio::Get().m_playerPool.PlayDeath(position);
}

void SetVitalsFeedback(IVitalsFeedback* pFeedback) { g_feedback.store(pFeedback); }

IVitalsFeedback& GetVitalsFeedback()
{
    static IVitalsFeedback screenAndSound;
    // Loaded once, so the null test and the reference use the same pointer. The installed object
    // is not owned and must outlive its use.
    IVitalsFeedback* pFeedback = g_feedback.load();
    return pFeedback != nullptr ? *pFeedback : screenAndSound;
}

}  // namespace Actors
