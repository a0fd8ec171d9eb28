/*
 * Runs the pause page: three framed buttons and the back action, each turned into a target page
 * for the menu. Init builds the shared frames before the buttons that use them. Leaving goes
 * through the Confirm page, whose request is filled in here, and reaches the leave exit only from
 * its yes branch.
 */
#include "menus/pm_pause_menu.h"

#include "menus/menu_notices.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"

namespace App {

CPMPauseMenu::CPMPauseMenu(IObject* pMenu) : CMenuLayer(pMenu, kPausePage, nullptr) {}

void CPMPauseMenu::Init()
{
    SetUpLabel(m_title, kTitleKey, LargeBatch(), UI::kAlignCentre, UI::kAlignCentre, 20.0f, 0.0f, -155.0f);
    // One frame per button; the count and material are set before Init, and a fourth button would
    // need a count of 4.
    m_frames.m_frameCount = 3;
    m_frames.m_sprite.SetMaterial(kFrameMaterial);
    m_frames.Init();
    SetUpFramedButton(m_resume, kResumeKey, m_frames, 20.0f, 53.0f, 5.0f);
    SetUpFramedButton(m_options, kOptionsKey, m_frames, 80.0f, 53.0f, 5.0f);
    SetUpFramedButton(m_leave, kLeaveKey, m_frames, 140.0f, 53.0f, 5.0f);
    m_versionStyle = VersionStyle(UI::kAlignEnd, 20.0f, 15.0f);
}

void CPMPauseMenu::OnResize(CPanel* /*pPanel*/)
{
    for (UI::CUIButton* pButton : {&m_resume, &m_options, &m_leave}) {
        pButton->Layout();
    }
}

void CPMPauseMenu::OnEnter(int32_t /*previous*/)
{
    for (UI::CUIButton* pButton : {&m_resume, &m_options, &m_leave}) {
        pButton->Reset();
    }
}

bool CPMPauseMenu::Update(int32_t* pNext, ConfirmInfo* pRequest)
{
    // Input is polled in a fixed order and the first hit ends the frame, so the remaining buttons
    // are not polled and at most one action is taken.
    if (m_options.UpdateInput()) {
        PlaySelectSound();
        *pNext = kPauseGeneralOptions;
        return true;
    }
    if (m_leave.UpdateInput()) {
        PlaySelectSound();
        *pNext = kPauseConfirm;
        pRequest->m_messageKey = kLeaveQuestionKey;
        // Yes runs the notice and goes to kPauseExitLeave, which CPauseMenu::Update reports as
        // kLeaveResult; no returns to this page. The notice function is static, so the request
        // holds no pointer to this page.
        pRequest->SetCallbacks(&CPMPauseMenu::ShowLeavingNotice, nullptr);
        pRequest->m_noPage = kPausePage;
        pRequest->m_yesPage = kPauseExitLeave;
        return true;
    }
    if (IsBackActive() || m_resume.UpdateInput()) {
        PlayBackSound();
        *pNext = kPauseExitResume;
        return true;
    }
    return false;
}

void CPMPauseMenu::ShowLeavingNotice()
{
    CMenuNotices::Get().Show(kLeavingKey, 0.0f, [] {}, nullptr);
}

void CPMPauseMenu::Render()
{
    m_title.Render(nullptr);
    for (UI::CUIButton* pButton : {&m_resume, &m_options, &m_leave}) {
        pButton->Render();
    }
    // The buttons share m_frames, so its sprite is drawn once, after all three.
    m_frames.m_sprite.Draw(UI::kSpritePlain, true);
    DrawVersionText(m_versionStyle, SmallBatch());
}

}  // namespace App
