#include "platform/platform.h"

#include "platform/input_controls.h"
#include "platform/scene.h"
#include "platform/service_locator.h"
#include "core/debug_log.h"
#include "core/frame_context.h"
#include "graphics/graphics_api.h"

namespace App {

void CPlatform::OnFocusLost()
{
    // A key-binding capture waiting while the window is away is abandoned, not fed the first input on return.
    CInputControls::Get().CancelCapture();
    CInputControls::Get().ResetInput();
}

void CPlatform::OnResize(CPanel* pPanel)
{
    // No key, button or action may stay held across the change.
    DebugLog(kLogInfo, kLogChannelGeneral, "Resize: input reset");
    CInputControls::Get().ResetInput();
    Graphics::CGraphicsAPI* pGraphics = CServiceLocator::Get().m_graphics;
    if (pGraphics != nullptr) {
        pGraphics->Resize(pPanel);
    }
    if (m_resizeResources) {
        m_resizeResources(pPanel);
    }
    if (CScene* pScene = CFrameContext::Get().m_scene) {
        pScene->OnResize(pPanel);
    }
    if (pGraphics != nullptr) {
        pGraphics->SubmitAndWait();
    }
}

void CPlatform::InvokeCallback()
{
    if (m_callback) {
        m_callback();
    }
}

void CPlatform::OnMenuCommand(uint16_t command)
{
    if (command == kQuitCommand) {
        Quit(0);
    }
}

}  // namespace App
