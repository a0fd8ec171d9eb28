#include "player/vitals_feedback.h"

#include <atomic>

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

void SetVitalsFeedback(IVitalsFeedback* pFeedback) { g_feedback.store(pFeedback); }

IVitalsFeedback& GetVitalsFeedback()
{
    static IVitalsFeedback grainOnly;
    IVitalsFeedback* pFeedback = g_feedback.load();
    return pFeedback != nullptr ? *pFeedback : grainOnly;
}

}  // namespace Actors
