#pragma once
// The platform-bound services of the process, each built in the linear arena on first use and never freed one by
// one. Callers on any thread may ask for a service for the first time; it is built once.

namespace Graphics {
class CGraphicsAPI;
class CShaderCompiler;
}  // namespace Graphics

namespace App {

class CInput;
class CPlatform;

class CServiceLocator {
public:
    static CServiceLocator& Get();
    // The SDL platform (title "Untitled" until the application sets its own); the arena must exist.
    static CPlatform* GetPlatform();
    // The SDL input device with its game-controller part; the arena must exist.
    static CInput* GetInput();
    // Records that the graphics slot holds an object built in the arena (the backend's Allocate does this).
    static void SetArenaGraphics(Graphics::CGraphicsAPI* pGraphics);
    // At exit, before the arena is freed: the services built in the arena are destroyed in place (closing the
    // window and the GPU device and giving back what they hold on the heap) and every slot is emptied.
    static void ReleaseServices();

    CPlatform* m_platform = nullptr;
    CInput* m_input = nullptr;
    // Filled by whoever finds it empty (the application places the Vulkan backend here).
    Graphics::CGraphicsAPI* m_graphics = nullptr;
    // Filled by the first shader instance to build.
    Graphics::CShaderCompiler* m_shaderCompiler = nullptr;

private:
    // Which slots hold objects this locator placed in the arena (a test may fill a slot with its own object).
    bool m_platformInArena = false;
    bool m_inputInArena = false;
    bool m_graphicsInArena = false;
};

}  // namespace App
