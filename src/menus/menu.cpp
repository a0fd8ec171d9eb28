/*
 * Opens a menu on a given or default page and answers whether the back action is active.
 */
#include "menus/menu.h"

#include "platform/input_controls.h"

namespace App {

bool CMenuBase::Open(int32_t id)
{
    m_targetPage = id != 0 ? id : m_defaultPage;
    // With the id at 0, SwitchLayer sees a change even for the page already shown; m_currentPage
    // is kept, so that page still gets its OnLeave.
    m_currentPageId = 0;
    const bool switched = SwitchLayer();
    m_active = 1;
    return switched;
}

bool IsBackActive()
{
    return CInputControls::Get().IsActionActive(CInputControls::kActionMenuBack);
}

}  // namespace App
