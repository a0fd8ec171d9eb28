#pragma once
// The game's application: the window titled "Orrivane" with its icon, the Vulkan backend and its swap chain, the
// graphics frame around the scene's render passes, and the game's scene.

#include "app/app_base.h"
#include "app/scene_vosk.h"

namespace App {

class CApplication final : public CAppBase {
public:
    static constexpr const char16_t* kTitle = u"Orrivane";
    static constexpr const char16_t* kIconPath = u"../Resources/Textures/Icons/icon_bw_000.ico";

    CApplication() = default;

    void Create() override;
    void CreateResources() override;
    void Render() override;
    void Shutdown() override;

    // The one scene; the phases reach it through the frame context, never by this name.
    CSceneVosk m_scene;
};

}  // namespace App
