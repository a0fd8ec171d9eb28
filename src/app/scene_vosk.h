#pragma once
// The game's one scene: the viewer's camera, the menu layer and the game layer, exactly one of which is current.
// The scene loads the shared resources in a fixed order, enters the menu layer once everything exists, switches
// layers when the current one asks (one frame later, at BeginFrame), draws each frame in a fixed order and releases
// everything at shutdown. Main thread only.

#include <cstdint>
#include <string>

#include "app/scene_camera.h"
#include "app/scene_layer.h"
#include "app/vosk.h"
#include "app/vosk_menu.h"
#include "gameinfo/game_server_list.h"
#include "platform/scene.h"

namespace Audio {
class CAudioListener;
}

namespace App {

class CSceneVosk final : public CScene {
public:
    CSceneVosk();
    // A scene whose codes switch between the given layers in place of its own (tests).
    CSceneVosk(CVoskSceneLayer* pMenuLayer, CGameSceneLayer* pGameLayer);
    ~CSceneVosk() override = default;

    void Init() override {}
    void LoadTexts() override;
    void Load() override;
    void PostLoad() override;
    // Carries out a switch the current layer asked for in the last frame: it is left, the next one entered.
    void BeginFrame() override;
    void Update() override;
    // The interface sounds take the volume the settings give them.
    void LateUpdate() override;
    void Render() override;
    void OnResize(CPanel* pPanel) override;
    // A game still running is left first, so its world is stopped and saved as when the player leaves it.
    void Shutdown() override;

    // Makes the layer of the code current and enters it. Starting the host or the client comes first; when it
    // fails, the menu layer is entered instead with the failure's argument.
    void SwitchLayer(int32_t code);

    uint8_t m_switchPending = 0;
    int32_t m_nextCode = kSceneMenu;
    int32_t m_argument = kMenuFirstStart;
    CVoskSceneLayer* m_layer = nullptr;
    CVoskSceneLayer* m_leavingLayer = nullptr;
    CSceneCamera m_viewer;
    Audio::CAudioListener* m_listener = nullptr;  // the viewer's ear
    CVoskMenu m_menuLayer;
    CVosk m_gameLayer;
    // Test aids: the name of a world to host right after start-up (made first when it does not exist), or else a
    // server to join right after start-up (when its address is set).
    std::u16string m_hostOnStart;
    uint32_t m_hostOnStartPlayerLimit = 0;  // the player limit of a world made for it; 0 keeps the default
    ServerEntry m_joinOnStart;

private:
    void UpdateViewer();
    void RequestHostOnStart();
    void RequestJoinOnStart();
    // The first frame switches to the layer of the code, as if the menu layer had asked for it.
    void SwitchOnStart(int32_t code);

    CVoskSceneLayer* m_menu;
    CGameSceneLayer* m_game;
};

}  // namespace App
