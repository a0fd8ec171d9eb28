#include "menus/pause_menu.h"

#include "game/game_info.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"

namespace App {

CPauseMenu::CPauseMenu()
    : m_pausePage(this), m_generalOptions(this, kPauseGeneralOptions, &m_pausePage),
      m_confirm(this, kPauseConfirm, &m_request), m_notice(this, kPauseNotice, &m_request), m_signalLost(this),
      m_dimming(kScreenQuadMaterial, {0.0f, 0.0f, 0.0f, 0.975f})
{
    m_defaultPage = kPausePage;
}

template <typename F>
void CPauseMenu::ForEachPage(F&& action)
{
    action(m_pausePage);
    action(m_generalOptions);
    action(m_confirm);
    action(m_notice);
    action(m_signalLost);
}

void CPauseMenu::Init()
{
    m_dimming.Init();
    ForEachPage([](Layer& page) { page.Init(); });
}

void CPauseMenu::Load()
{
    ForEachPage([](Layer& page) { page.Load(); });
}

void CPauseMenu::Render()
{
    m_dimming.Render();
    if (m_currentPage != nullptr) {
        m_currentPage->Render();
    }
}

void CPauseMenu::OnResize(CPanel* pPanel)
{
    ForEachPage([pPanel](Layer& page) { page.OnResize(pPanel); });
}

void CPauseMenu::Release()
{
    ForEachPage([](Layer& page) { page.Release(); });
}

bool CPauseMenu::Open(int32_t id)
{
    CGameState& state = CGameInfo::Get().m_gameState;
    if (state.m_state != CGameState::kPlaying) {
        return false;
    }
    state.m_state = CGameState::kPaused;
    state.ApplyState();
    PlaySelectSound();
    return CMenu::Open(id);
}

void CPauseMenu::Close()
{
    CGameState& state = CGameInfo::Get().m_gameState;
    if (state.m_state != CGameState::kPaused) {
        return;
    }
    state.m_state = CGameState::kPlaying;
    state.ApplyState();
    m_active = 0;
}

bool CPauseMenu::Update(int32_t* pResult)
{
    SwitchLayer();
    if (!UpdateLayer()) {
        return false;
    }
    if (m_targetPage == kPauseExitResume) {
        Close();
        return false;
    }
    if (m_targetPage == kPauseExitLeave) {
        *pResult = kLeaveResult;
        return true;
    }
    return false;
}

CPauseMenu::Layer* CPauseMenu::GetLayer(int32_t id)
{
    switch (id) {
    case kPausePage:
        return &m_pausePage;
    case kPauseGeneralOptions:
        return &m_generalOptions;
    case kPauseConfirm:
        return &m_confirm;
    case kPauseNotice:
        return &m_notice;
    case kPauseSignalLost:
        return &m_signalLost;
    default:
        return nullptr;
    }
}

}  // namespace App
