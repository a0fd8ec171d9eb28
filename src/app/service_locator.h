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

    CPlatform* m_platform = nullptr;
    CInput* m_input = nullptr;
    // Filled by whoever finds it empty (the application places the Vulkan backend here).
    Graphics::CGraphicsAPI* m_graphics = nullptr;
    // Filled by the first shader instance to build.
    Graphics::CShaderCompiler* m_shaderCompiler = nullptr;
};

}  // namespace App
