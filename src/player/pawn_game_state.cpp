/*
 * Keeps one pending close request in an atomic that any thread may write and the main thread takes
 * out, so each request is handled once.
 */
#include "player/pawn_game_state.h"

#include <atomic>

#include "game/game_info.h"

namespace Actors {

namespace {
// -1 means none; a newer request overwrites one not yet taken.
std::atomic<int32_t> g_stateExit{-1};
}

int32_t CurrentGameState() { return App::CGameInfo::Get().m_gameState.m_state; }

void RequestStateExit(int32_t state) { g_stateExit.store(state); }

void ApplyStateExit()
{
    const int32_t state = g_stateExit.exchange(-1);
    App::CGameState& gameState = App::CGameInfo::Get().m_gameState;
    if (state >= 0 && gameState.m_state == state) {
        gameState.m_state = App::CGameState::kPlaying;
        gameState.ApplyState();
    }
}

}  // namespace Actors
