/*
 * Fades the prompt with a cosine while waiting for a new press, which then asks the menu for the
 * main page.
 */
#include "menus/mm_start_screen.h"

#include <cmath>

#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "platform/input.h"
#include "ui/ui_input.h"

namespace App {

CMMStartScreen::CMMStartScreen(IObject* pMenu) : CMenuLayer(pMenu, kMainStartScreen, nullptr) {}

void CMMStartScreen::Init()
{
    SetUpLabel(m_title, kTitleKey, LargeBatch(), UI::kAlignCentre, UI::kAlignCentre, 20.0f, 0.0f, -40.0f);
    SetUpLabel(m_prompt, kPromptKey, SmallBatch(), UI::kAlignCentre, UI::kAlignEnd, 7.0f, 0.0f, 40.0f);
}

void CMMStartScreen::OnEnter(int32_t /*previous*/)
{
    m_blinkPhase = 0.0f;
}

bool CMMStartScreen::Update(int32_t* pNext, ConfirmInfo* /*pRequest*/)
{
    // Alpha swings between 0.5 and 1.0. OnEnter resets the phase to 0, where the cosine is 1, so
    // the prompt starts fully opaque.
    m_prompt.m_style.a = 0.75f + 0.25f * std::cos(m_blinkPhase);
    m_blinkPhase += 4.0f * UI::FrameDelta();
    // With no input device the page just stays; pNext is written only when true is returned.
    CInput* pDevice = UI::InputDevice();
    if (pDevice == nullptr || !pDevice->AnyInputPressed()) {
        return false;
    }
    PlaySelectSound();
    *pNext = kMainMainMenu;
    return true;
}

void CMMStartScreen::Render()
{
    m_title.Render(nullptr);
    m_prompt.Render(nullptr);
}

}  // namespace App
