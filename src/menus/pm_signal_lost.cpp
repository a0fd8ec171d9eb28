/*
 * Shows the signal-lost message and leaves through the resume exit, on which CPauseMenu closes
 * itself and returns the game to playing.
 */
#include "menus/pm_signal_lost.h"

#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"

namespace App {

CPMSignalLost::CPMSignalLost(IObject* pMenu) : CMenuLayer(pMenu, kPauseSignalLost, nullptr) {}

void CPMSignalLost::Init()
{
    SetUpLabel(m_message, kMessageKey, SmallBatch(), UI::kAlignCentre, UI::kAlignCentre, 8.0f, 0.0f, -100.0f);
    m_frames.m_frameCount = 1;
    m_frames.m_sprite.SetMaterial(kFrameMaterial);
    m_frames.Init();
    SetUpFramedButton(m_respawn, kRespawnKey, m_frames, 110.0f, 38.0f, 5.0f);
}

bool CPMSignalLost::Update(int32_t* pNext, ConfirmInfo* /*pRequest*/)
{
    // An unset m_isPawnAlive counts as alive, so the page then leaves on its first update. The
    // button is polled only while the pawn is dead, because the test below stops early otherwise.
    const bool alive = !m_isPawnAlive || m_isPawnAlive();
    if (!alive && !m_respawn.UpdateInput()) {
        return false;
    }
    PlaySelectSound();
    if (m_respawnPawn) {
        m_respawnPawn();
    }
    *pNext = kPauseExitResume;
    return true;
}

void CPMSignalLost::Render()
{
    m_message.Render(nullptr);
    m_respawn.Render();
    m_frames.m_sprite.Draw(UI::kSpritePlain, true);
}

}  // namespace App
