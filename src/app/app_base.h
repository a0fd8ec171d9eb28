#pragma once
// The application: the start-up passes that create every long-lived object in a set order, the phases of one
// frame, and the shutdown. The one scene is reached only through the frame context's current-scene pointer.
// Everything runs on the main thread.

#include "graphics/graphics_api.h"

namespace App {

class CPlatform;
class CScene;

class CAppBase {
public:
    CAppBase() = default;
    virtual ~CAppBase() = default;
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    // The start-up passes; called once, before the loop.
    void Init();

    virtual void Create() = 0;
    virtual void CreateResources() = 0;
    virtual void CreateResourcesPass();
    // Input (evaluated with focus, reset without), the frame clock, the scene's pending layer switch.
    virtual void BeginFrame();
    virtual void Update();
    virtual void LateUpdate();
    virtual void PostUpdate();
    virtual void Render();
    virtual void RenderLate();
    virtual void EndFrame();
    virtual void Shutdown();

    // One pass of the frame loop, every phase in order; false once the quit message was pumped, with its value.
    bool RunFrame(int32_t& exitCode);

    CPlatform* m_platform = nullptr;
    Graphics::CGraphicsAPI* m_graphics = nullptr;

protected:
    static CScene* Scene();
};

}  // namespace App
