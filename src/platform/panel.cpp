/*
 * Passes a size change on; an empty receiver is skipped because calling it would throw.
 */
#include "platform/panel.h"

namespace App {

void CPanel::NotifySizeChanged()
{
    UpdateMonitorRect();
    if (m_onSizeChanged) {
        m_onSizeChanged(this);
    }
}

}  // namespace App
