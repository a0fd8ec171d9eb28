/*
 * Each page's RunPage returns false with next untouched, or sets next and returns true.
 */
#include "app/scene_menu.h"

#include "platform/input_controls.h"

namespace App {

bool CLoadingMenu::RunPage(int32_t& next)
{
    // Without an m_isReady callback the page finishes at once.
    if (m_isReady && !m_isReady()) {
        return false;
    }
    next = kLoadingDone;
    return true;
}

bool CResumeMenu::RunPage(int32_t& next)
{
    if (!CInputControls::Get().IsActionActive(CInputControls::kActionMenuBack)) {
        return false;
    }
    next = kPauseResume;
    return true;
}

}  // namespace App
