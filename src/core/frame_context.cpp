/*
 * Creates the shared frame record on first use, with both clocks initialised.
 */
#include "core/frame_context.h"

namespace App {

CFrameContext& CFrameContext::Get()
{
    static CFrameContext context;
    return context;
}

CFrameContext::CFrameContext()
{
    m_frameClock.Init();
    m_networkClock.Init();
}

}  // namespace App
