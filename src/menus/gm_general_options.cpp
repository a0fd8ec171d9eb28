/*
 * Edits the window, monitor, resolution and frame pacing settings, and passes link presses on to
 * the base page. Row callbacks write to the settings and also switch other rows on or off, because
 * the choices depend on one another. LoadRows fills the rows and then runs most of those callbacks
 * itself, so a freshly opened page obeys the same rules as one edited by hand. UpdateRows settles
 * the resolution rows each frame, after the list has handled input. Commit and RestoreDefaults
 * also run the display apply step.
 */
#include "menus/gm_general_options.h"

#include "game/apply_settings.h"
#include "gameinfo/game_settings.h"
#include "menus/menu_widgets.h"
#include "menus/option_rows.h"
#include "platform/platform.h"
#include "platform/service_locator.h"

namespace App {

namespace {

// Entries 5 and 6 are not free: OnResolution adds the list number to kEntryResolution, so the
// three lists occupy 4, 5 and 6.
enum : uint32_t { kEntryResizable = 0, kEntryWindowStyle = 1, kEntryMonitor = 2, kEntryResolutionList = 3,
                  kEntryResolution = 4, kEntryVerticalSync = 7 };
constexpr uint32_t kResolutionLists = 3;

// Without a platform service the count is 0, which InitRows turns into an empty monitor range.
uint8_t MonitorCount()
{
    const CPlatform* pPlatform = CServiceLocator::Get().m_platform;
    return pPlatform != nullptr ? pPlatform->m_monitorCount : 0;
}

}  // namespace

template <typename L>
CGMGeneralOptions<L>::CGMGeneralOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent)
    : CGMOptionsPage<L>(pMenu, ownId, pParent, kTitleKey, {5.0f, 10.0f})
{
}

template <typename L>
void CGMGeneralOptions<L>::InitRows()
{
    // Lambdas that capture this reference refer to the settings object itself, not to the local
    // name, so they stay valid after InitRows returns.
    CGameSettings& settings = *this->m_settings;
    SetChoices(m_windowStyles, kWindowStyleChoices);
    SetChoices(m_resolutionLists, kResolutionListChoices);
    SetChoices(m_resolutions16x9, k16x9Choices);
    SetChoices(m_resolutions16x10, k16x10Choices);
    SetChoices(m_resolutions4x3, k4x3Choices);

    SetUpCheckbox(m_resizable, kResizableKey, [this] { OnResizable(); });
    SetUpToggle(m_windowStyle, kWindowStyleKey, &m_windowStyles, [this] { OnWindowStyle(); });
    // Monitors count from 1 on screen and from 0 in the settings; the list is read once, when the page is made.
    SetUpToggle(m_monitor, kMonitorKey, nullptr, [this, &settings] {
        settings.SetGeneralBool(kEntryMonitor, static_cast<int32_t>(m_monitor.m_index));
    });
    m_monitor.m_numeric = 1;
    m_monitor.m_max = MonitorCount();
    // Two monitors give the range 1 to 2; no monitors give 0 to 0, so the minimum never exceeds
    // the maximum.
    m_monitor.m_min = m_monitor.m_max > 0 ? 1 : 0;
    SetUpToggle(m_resolutionList, kResolutionListKey, &m_resolutionLists, [this] { OnResolutionList(); });
    SetUpToggle(m_resolution, kResolutionKey, &m_resolutions16x9, [this] { OnResolution(); });
    SetUpCheckbox(m_verticalSync, kVerticalSyncKey, [this] { OnVerticalSync(); });
    // Rounded to tens, printed whole.
    SetUpSlider(m_frameRate, kFrameRateKey, 30.0f, 300.0f, -1,
                [&settings](float value) { settings.SetFrameRateCap(value); });
    // Links are numbered from 1 because 0 means no request: the first key gives kLinkVideo, the
    // fourth kLinkControls. The order of kLinkKeys must therefore follow the Link enum.
    for (int32_t i = 0; i < 4; ++i) {
        SetUpLink(m_links[i], kLinkKeys[i], [this, link = i + 1] { m_navigation = link; });
    }

    UI::CUIContainer& list = this->m_list;
    UI::CUIOption* const rows[] = {&m_resizable,     &list.m_separator, &m_windowStyle,    &m_monitor,
                                   &m_resolutionList, &m_resolution,    &list.m_separator, &m_verticalSync,
                                   &m_frameRate,      &list.m_separator, &m_links[0],      &m_links[1],
                                   &m_links[2],       &m_links[3]};
    AddFormRows(list, rows);
}

template <typename L>
void CGMGeneralOptions<L>::OnEnter(int32_t previous)
{
    // A link stays recorded after the page is left. If it were not cleared here, the first Update
    // after coming back would leave again at once.
    m_navigation = kLinkNone;
    CGMOptionsPage<L>::OnEnter(previous);
    // This has to follow the base OnEnter, which resets the button. From the next Update on, the
    // dirty state decides.
    this->m_apply.m_state = UI::kStateDisabled;
}

template <typename L>
void CGMGeneralOptions<L>::LoadRows()
{
    const GeneralSettings& pending = this->m_settings->m_general.m_pending;
    m_resizable.m_ticked = pending.m_resizable;
    m_windowStyle.m_index = pending.m_displayMode;
    m_windowStyle.ClampIndex();
    m_monitor.m_index = pending.m_monitor;
    m_monitor.ClampIndex();
    m_resolutionList.m_index = pending.m_resolutionList;
    m_resolutionList.ClampIndex();
    m_verticalSync.m_ticked = pending.m_verticalSync;
    m_frameRate.SetValue(pending.m_frameRateCap);
    // The callbacks store what the rows now show and pick the rows' lists and states.
    OnResizable();
    OnResolutionList();
    // This must run after OnResizable. With both a resizable window and style 1 stored,
    // OnResizable first moves the style row to 0, and this call then stores 0 and darkens the
    // monitor row. In the opposite order, style 1 would untick the resizable box instead.
    OnWindowStyle();
    OnVerticalSync();
}

template <typename L>
void CGMGeneralOptions<L>::OnResizable()
{
    this->m_settings->SetGeneral(kEntryResizable, m_resizable.m_ticked);
    if (m_resizable.m_ticked != 0) {
        // A resizable window has no style to choose: it shows the framed one, whatever is stored.
        m_windowStyle.m_index = 0;
        m_windowStyle.ClampIndex();
        EnableRow(m_windowStyle, false);
    } else {
        EnableRow(m_windowStyle, true);
    }
}

template <typename L>
void CGMGeneralOptions<L>::OnWindowStyle()
{
    this->m_settings->SetGeneralBool(kEntryWindowStyle, static_cast<int32_t>(m_windowStyle.m_index));
    if (m_windowStyle.m_index == 0) {
        EnableRow(m_resizable, true);
        EnableRow(m_monitor, false);
    } else if (m_windowStyle.m_index == 1) {
        // Only the tick changes here; the resizable entry is not written. The style row is
        // disabled while that box is ticked, so the entry is already off when a player picks style
        // 1.
        m_resizable.m_ticked = 0;
        EnableRow(m_resizable, false);
        EnableRow(m_monitor, true);
    }
}

template <typename L>
void CGMGeneralOptions<L>::OnResolutionList()
{
    const uint64_t chosen = m_resolutionList.m_index;
    this->m_settings->SetGeneralBool(kEntryResolutionList, static_cast<int32_t>(chosen));
    // An index outside the three lists would read past the array, so in that case the resolution
    // row keeps its current list.
    if (chosen < kResolutionLists) {
        UI::IToggleTextData* const lists[kResolutionLists] = {&m_resolutions16x9, &m_resolutions16x10,
                                                              &m_resolutions4x3};
        // Each list keeps its own choice.
        m_resolution.m_list = lists[chosen];
        m_resolution.m_index = this->m_settings->m_general.m_pending.m_resolution[chosen];
    }
    // Clamping waits until the list and index are both in place, because the lists differ in
    // length: index 6 exists among the seven 4x3 choices but not among the six of either other
    // list.
    m_resolution.ClampIndex();
}

template <typename L>
void CGMGeneralOptions<L>::OnResolution()
{
    if (m_resolutionList.m_index < kResolutionLists) {
        // The third list (index 2) writes entry 6, directly below kEntryVerticalSync at 7. A
        // fourth list would overwrite vertical sync unless the entries were renumbered.
        this->m_settings->SetGeneralBool(kEntryResolution + static_cast<uint32_t>(m_resolutionList.m_index),
                                         static_cast<int32_t>(m_resolution.m_index));
    }
}

template <typename L>
void CGMGeneralOptions<L>::OnVerticalSync()
{
    this->m_settings->SetGeneral(kEntryVerticalSync, m_verticalSync.m_ticked);
    // The cap keeps its value; vertical sync paces the frames instead.
    EnableSlider(m_frameRate, m_verticalSync.m_ticked == 0);
}

template <typename L>
void CGMGeneralOptions<L>::UpdateRows()
{
    // Both conditions are needed, since a resizable window also shows style 0. Working this out
    // here spares OnResizable and OnWindowStyle from handling the resolution rows.
    const bool framed = m_resizable.m_ticked == 0 && m_windowStyle.m_index == 0;
    EnableRow(m_resolutionList, framed);
    EnableRow(m_resolution, framed);
}

template <typename L>
int32_t CGMGeneralOptions<L>::RequestedPage()
{
    using Ids = OptionPageIds<L>;
    // Returning 0 tells the base Update to stay. The request is not consumed here, only in
    // OnEnter.
    switch (m_navigation) {
    case kLinkVideo: return Ids::kVideo;
    case kLinkAudio: return Ids::kAudio;
    case kLinkGameplay: return Ids::kGameplay;
    case kLinkControls: return Ids::kControls;
    default: return 0;
    }
}

template <typename L>
bool CGMGeneralOptions<L>::IsDirty() const
{
    return this->m_settings->m_general.m_dirtyCount != 0;
}

template <typename L>
void CGMGeneralOptions<L>::Commit()
{
    // The commit comes first so that the display step runs on settings that are already committed.
    this->m_settings->CommitGeneral();
    ApplyDisplaySettings(*this->m_settings);
}

template <typename L>
void CGMGeneralOptions<L>::Revert()
{
    // No display step follows, because this page runs it only from Commit and RestoreDefaults, so
    // an abandoned edit has not gone through it.
    this->m_settings->RevertGeneral();
}

template <typename L>
void CGMGeneralOptions<L>::RestoreDefaults()
{
    // The restored display settings are committed, so the window takes them now, as after an Apply.
    this->m_settings->RestoreGeneralDefaults();
    ApplyDisplaySettings(*this->m_settings);
}

template class CGMGeneralOptions<MainMenuLayer>;
template class CGMGeneralOptions<PauseMenuLayer>;

}  // namespace App
