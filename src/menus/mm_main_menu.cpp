/*
 * Turns input on the main page into the next page's id: Update polls four buttons, writes the
 * chosen id through pNext and returns true. The buttons share one frame sprite, so Init readies
 * m_frames before handing it to them, and Render draws that sprite once after all four. Quitting
 * goes through the confirmation page, which receives QuitGame as its yes callback.
 */
#include "menus/mm_main_menu.h"

#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "platform/platform.h"
#include "platform/service_locator.h"

namespace App {

CMMMainMenu::CMMMainMenu(IObject* pMenu, CMenuLayer* pParent) : CMenuLayer(pMenu, kMainMainMenu, pParent) {}

void CMMMainMenu::Init()
{
    SetUpLabel(m_title, kTitleKey, LargeBatch(), UI::kAlignCentre, UI::kAlignCentre, 20.0f, 0.0f, -175.0f);
    m_frames.m_frameCount = 4;
    m_frames.m_sprite.SetMaterial(kFrameMaterial);
    m_frames.Init();
    // The third argument after the frames' neighbour, the vertical step, grows by 60 from button
    // to button: -10, 50, 110, 170.
    SetUpFramedButton(m_start, kStartKey, m_frames, -10.0f, 53.0f, 5.0f);
    SetUpFramedButton(m_join, kJoinKey, m_frames, 50.0f, 53.0f, 5.0f);
    SetUpFramedButton(m_options, kOptionsKey, m_frames, 110.0f, 53.0f, 5.0f);
    SetUpFramedButton(m_quit, kQuitKey, m_frames, 170.0f, 53.0f, 5.0f);
    m_versionStyle = VersionStyle(UI::kAlignEnd, 20.0f, 15.0f);
}

void CMMMainMenu::OnResize(CPanel* /*pPanel*/)
{
    for (UI::CUIButton* pButton : {&m_start, &m_join, &m_options, &m_quit}) {
        pButton->Layout();
    }
}

void CMMMainMenu::OnEnter(int32_t /*previous*/)
{
    for (UI::CUIButton* pButton : {&m_start, &m_join, &m_options, &m_quit}) {
        pButton->Reset();
    }
}

bool CMMMainMenu::Update(int32_t* pNext, ConfirmInfo* pRequest)
{
    // The chain stops at the first button that reports a hit, so one call picks at most one page,
    // and the back action counts only when no button was hit. A false return leaves pNext and
    // pRequest untouched.
    if (m_start.UpdateInput()) {
        PlaySelectSound();
        *pNext = kMainStartGame;
    } else if (m_join.UpdateInput()) {
        PlaySelectSound();
        *pNext = kMainJoinGame;
    } else if (m_options.UpdateInput()) {
        PlaySelectSound();
        *pNext = kMainGeneralOptions;
    } else if (m_quit.UpdateInput()) {
        PlaySelectSound();
        *pNext = kMainConfirm;
        pRequest->m_messageKey = kQuitQuestionKey;
        pRequest->SetCallbacks(&CMMMainMenu::QuitGame, nullptr);
        pRequest->m_noPage = kMainMainMenu;
        // Yes names the confirmation page itself, so no other page is entered while the quit
        // request takes effect.
        pRequest->m_yesPage = kMainConfirm;
    } else if (IsBackActive()) {
        PlayBackSound();
        *pNext = ParentId();
    } else {
        return false;
    }
    return true;
}

void CMMMainMenu::QuitGame()
{
    if (CPlatform* pPlatform = CServiceLocator::Get().m_platform; pPlatform != nullptr) {
        pPlatform->Quit(0);
    }
}

void CMMMainMenu::Render()
{
    m_title.Render(nullptr);
    for (UI::CUIButton* pButton : {&m_start, &m_join, &m_options, &m_quit}) {
        pButton->Render();
    }
    m_frames.m_sprite.Draw(UI::kSpritePlain, true);
    DrawVersionText(m_versionStyle, SmallBatch());
}

}  // namespace App
