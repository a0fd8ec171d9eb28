/*
 * Runs the life of an option page around hooks that each page fills in. Init builds the list, lets
 * the page add its rows and places the buttons; OnEnter reloads the rows; Update handles input and
 * picks the next page. Update returns true to switch pages, with the target in pNext, and false to
 * stay. Questions are handed to the Confirm page through the request, whose callbacks call Commit,
 * Revert or RestoreDefaults on this page.
 */
#include "menus/gm_options_page.h"

#include "game/game_info.h"
#include "menus/menu_sounds.h"
#include "menus/menu_widgets.h"
#include "ui/ui_types.h"

namespace App {

namespace {

// The list's frame sits 50 pixels in from the sides; its rows 25 further. The title lines up with them.
constexpr float kContentInsetX = 25.0f;
constexpr float kTitleInsetX = 75.0f;
constexpr float kTitleInsetY = 35.0f;
constexpr float kTitleSize = 10.0f;
constexpr float kButtonInset = 75.0f;
constexpr float kDefaultsGap = 25.0f;

}  // namespace

template <typename L>
CGMOptionsPage<L>::CGMOptionsPage(IObject* pMenu, L ownId, CMenuLayer<L>* pParent, uint64_t titleKey,
                                  ListLayout layout)
    : CMenuLayer<L>(pMenu, ownId, pParent), m_settings(&CGameInfo::Get().m_settings), m_titleKey(titleKey),
      m_layout(layout)
{
}

template <typename L>
void CGMOptionsPage<L>::Init()
{
    SetUpMenuList(m_list, m_layout.gap, kContentInsetX);
    m_list.m_contentInsetY = m_layout.insetY;
    m_list.m_contentExtraY = m_layout.insetY;
    m_list.Init();
    // The list is initialised before the page appends its rows to it.
    InitRows();
    SetUpLabel(m_title, m_titleKey, SmallBatch(), UI::kAlignStart, UI::kAlignStart, kTitleSize, kTitleInsetX,
               kTitleInsetY);
    SetUpCaptionButton(m_back, kBackKey, UI::kAlignStart, kButtonInset);
    SetUpCaptionButton(m_apply, kApplyKey, UI::kAlignEnd, kButtonInset);
    SetUpCaptionButton(m_defaults, kDefaultsKey, UI::kAlignEnd, kButtonInset);
    // Defaults sits 25 pixels left of Apply.
    UI::CUIButton* const rightButtons[] = {&m_apply, &m_defaults};
    const float gaps[] = {0.0f, kDefaultsGap};
    PlaceLeftward(rightButtons, gaps, 2);
}

template <typename L>
void CGMOptionsPage<L>::Load()
{
    PostInitMenuList(m_list);
}

template <typename L>
void CGMOptionsPage<L>::OnResize(CPanel* /*pPanel*/)
{
    m_list.Layout();
    m_back.Layout();
    m_defaults.Layout();
    m_apply.Layout();
}

template <typename L>
void CGMOptionsPage<L>::OnEnter(int32_t /*previous*/)
{
    m_list.Reset();
    // Rows take their values before the list is laid out and updated, so both work on what the
    // page is about to show.
    LoadRows();
    m_list.Layout();
    m_list.Update();
    m_back.Reset();
    m_defaults.Reset();
    m_apply.Reset();
}

template <typename L>
bool CGMOptionsPage<L>::LeaveTo(int32_t target, bool dirty, int32_t* pNext, ConfirmInfo* pRequest)
{
    if (!dirty) {
        *pNext = target;
        return true;
    }
    *pNext = OptionPageIds<L>::kConfirm;
    pRequest->m_messageKey = kUnsavedQuestionKey;
    // The callbacks hold this page's pointer, so the page must still exist when the question is
    // answered. Both answers lead to the same target; only the callback differs.
    pRequest->SetCallbacks([this] { Commit(); }, [this] { Revert(); });
    pRequest->m_yesPage = target;
    pRequest->m_noPage = target;
    return true;
}

template <typename L>
bool CGMOptionsPage<L>::Update(int32_t* pNext, ConfirmInfo* pRequest)
{
    // Read first but acted on last: a link or a Defaults press in the same frame returns earlier
    // and wins over Back.
    const bool back = IsBackActive();
    m_list.Update();
    UpdateRows();
    // Sampled before Apply below, so a Back in the same frame still asks.
    const bool dirty = IsDirty();
    // Refreshed every frame, so Apply goes dark on the Update after a commit clears the pending
    // changes.
    EnableButton(m_apply, dirty);
    if (const int32_t requested = RequestedPage(); requested != 0) {
        return LeaveTo(requested, dirty, pNext, pRequest);
    }
    if (m_apply.UpdateInput()) {
        PlaySelectSound();
        Commit();
    }
    if (m_defaults.UpdateInput()) {
        PlaySelectSound();
        *pNext = OptionPageIds<L>::kConfirm;
        pRequest->m_messageKey = kDefaultsQuestionKey;
        // Declining changes nothing: pending edits stay on the page.
        pRequest->SetCallbacks([this] { RestoreDefaults(); }, nullptr);
        // Both answers return here, where OnEnter reloads the rows from whatever is then pending.
        pRequest->m_yesPage = this->m_ownId;
        pRequest->m_noPage = this->m_ownId;
        return true;
    }
    if (m_back.UpdateInput() || back) {
        PlayBackSound();
        return LeaveTo(this->ParentId(), dirty, pNext, pRequest);
    }
    return false;
}

template <typename L>
void CGMOptionsPage<L>::Render()
{
    m_title.Render(nullptr);
    m_list.Render();
    m_back.Render();
    m_defaults.Render();
    m_apply.Render();
}

// The pages derived from this class live in other source files and link against these two
// instantiations.
template class CGMOptionsPage<MainMenuLayer>;
template class CGMOptionsPage<PauseMenuLayer>;

}  // namespace App
