#include "gameinfo/game_state.h"

#include "platform/input_controls.h"
#include "platform/platform.h"
#include "platform/service_locator.h"

namespace App {

void CGameState::Reset()
{
    m_state = kPlaying;
    ApplyState();
}

void CGameState::ApplyState()
{
    const int32_t s = m_state;
    CInputControls& controls = CInputControls::Get();
    if (controls.m_actions.size() >= CInputControls::kActionCount) {
        for (uint32_t scheme = 0; scheme < CInputControls::kSchemeCount; ++scheme) {
            const auto enable = [&](uint32_t action, bool on) {
                controls.ActionAt(scheme, action).m_enabled = on ? 1 : 0;
            };
            // Movement, look, sprint, jump, strike, place, drop, the item bar and action 19 only while playing.
            for (uint32_t action : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u, 14u, 15u, 16u, 19u, 20u}) {
                enable(action, s == kPlaying);
            }
            // The action that opened a panel is the one that closes it.
            enable(CInputControls::kActionInteract, s == kPlaying || s == kStorage);
            enable(CInputControls::kActionInventory, s == kPlaying || s == kInventory);
            enable(CInputControls::kActionTerminal, s == kPlaying || s == kTerminal);
            enable(CInputControls::kActionChat, s == kPlaying || s == kChat);
        }
    }
    if (CPlatform* pPlatform = CServiceLocator::Get().m_platform) {
        pPlatform->m_cursorMode = s == kPlaying ? kCursorCaptured : kCursorFree;
    }
}

}  // namespace App
