#include "app/vosk_menu.h"

#include "core/game_object.h"
#include "platform/platform.h"
#include "platform/service_locator.h"

namespace App {

CVoskMenu::CVoskMenu(Transform* pCameraTransform) : m_cameraTransform(pCameraTransform) {}

void CVoskMenu::Create()
{
    m_platform = CServiceLocator::Get().m_platform;
}

void CVoskMenu::OnEnter(int32_t argument)
{
    if (m_platform != nullptr) {
        m_platform->m_cursorMode = kCursorFree;
    }

    Transform& camera = *m_cameraTransform;
    camera.m_worldPosition = Math::kVecZero;
    camera.m_localPosition = Math::kVecZero;
    if (camera.m_parent != nullptr) {
        const Math::Vector4& parent = camera.m_parent->m_worldPosition;
        camera.m_localPosition = {-parent.x, -parent.y, -parent.z, -parent.w};
    }
    camera.SetWorldRotationQuat(Math::kQuatIdentity);
    if (camera.m_parent == nullptr) {
        camera.UpdateWorldMatrix();
    }

    int32_t page = kPageMainMenu;
    switch (argument) {
    case kMenuFirstStart:
        page = kPageSplash;
        break;
    case kMenuJoinFailed:
    case kMenuGameLost:
        m_mainMenu->SetNotice(m_gameFailure != nullptr ? m_gameFailure->m_noticeKey : 0, kNoticeJoinFailed);
        page = kPageNotice;
        break;
    case kMenuHostFailed:
        m_mainMenu->SetNotice(m_gameFailure != nullptr ? m_gameFailure->m_noticeKey : 0, kNoticeHostFailed);
        page = kPageNotice;
        break;
    default:
        break;
    }
    m_mainMenu->Open(page);
}

int32_t CVoskMenu::Update(int32_t* pCode)
{
    m_mainMenu->SwitchPage();
    int32_t next = 0;
    if (m_mainMenu->UpdatePage(next)) {
        if (next == kExitHost) {
            *pCode = kSceneHost;
            return 2;
        }
        if (next == kExitJoin) {
            *pCode = kSceneJoin;
            return 2;
        }
    }
    return kStayInLayer;
}

}  // namespace App
