/*
 * Opens the main menu on entry and reports the player's choice on exit. Create has to fetch the
 * platform before OnEnter can free the cursor. OnEnter then resets the camera and picks a page,
 * filling the menu's request first when that page is the failure notice. From then on Update polls
 * the menu.
 */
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
        // Cancels the parent's position so that the two add up to the origin: a parent at x = 3
        // gives a local x of -3.
        camera.m_localPosition = {-parent.x, -parent.y, -parent.z, -parent.w};
    }
    camera.SetWorldRotationQuat(Math::kQuatIdentity);
    if (camera.m_parent == nullptr) {
        camera.UpdateWorldMatrix();
    }

    int32_t page = kMainMainMenu;
    switch (argument) {
    case kMenuFirstStart:
        page = kMainSplash;
        break;
    case kMenuJoinFailed:
    case kMenuGameLost:
        ShowFailure(kMainJoinGame);
        page = kMainNotice;
        break;
    case kMenuHostFailed:
        ShowFailure(kMainStartGame);
        page = kMainNotice;
        break;
    default:
        break;
    }
    m_mainMenu->Open(page);
}

void CVoskMenu::ShowFailure(int32_t okPage)
{
    ConfirmInfo& request = m_mainMenu->m_request;
    // Without a failure record the message key is 0.
    request.m_messageKey = m_gameFailure != nullptr ? m_gameFailure->m_noticeKey : 0;
    request.m_yesPage = okPage;
    request.m_yesCallback = nullptr;
}

int32_t CVoskMenu::Update(int32_t* pCode)
{
    // The main menu's exits come as the scene codes that host or join a game.
    int32_t code = 0;
    // The caller's code is written only on an exit; while the menu stays open it is left
    // untouched.
    if (m_mainMenu->Update(&code)) {
        *pCode = code;
        return 2;
    }
    return kStayInLayer;
}

}  // namespace App
