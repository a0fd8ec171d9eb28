#pragma once
// The menu layer: current whenever no world is played (at start-up, after a game, after a failed host start or
// join). It frees the cursor, puts the camera back at the origin, opens the main menu on the page the entry asks
// for, and turns the main menu's two exits into the codes that host or join a game. Main thread only.

#include "app/scene_layer.h"
#include "menus/main_menu.h"

struct Transform;

namespace App {

class CPlatform;

class CVoskMenu final : public CVoskSceneLayer {
public:
    explicit CVoskMenu(Transform* pCameraTransform);
    ~CVoskMenu() override = default;

    void Create() override;
    void Init() override { m_mainMenu->Init(); }
    void Load() override { m_mainMenu->Load(); }
    void RenderOverlay() override { m_mainMenu->Render(); }
    void OnResize(CPanel* pPanel) override { m_mainMenu->OnResize(pPanel); }
    void Release() override { m_mainMenu->Release(); }

    void OnEnter(int32_t argument) override;
    int32_t Update(int32_t* pCode) override;
    void OnLeave() override { m_mainMenu->m_active = 0; }

    Transform* m_cameraTransform;
    const FailureRecord* m_gameFailure = nullptr;  // the game layer's, for the notice after a failure
    CMainMenu m_menu;
    CMenuBase* m_mainMenu = &m_menu;  // the main menu; tests drive their own
    CPlatform* m_platform = nullptr;

private:
    // The main menu's request for its notice page: the failure's text, and where its OK leads.
    void ShowFailure(int32_t okPage);
};

}  // namespace App
