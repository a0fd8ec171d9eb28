#pragma once
// The base of every scene. The application reaches the one scene only through the frame context's current-scene
// pointer, which the constructor sets, and drives it through these phases in this order: Create, Init, PostInit,
// LoadTexts, Load (inside the graphics upload pass), PostLoad; then per frame BeginFrame, Update, LateUpdate,
// PostUpdate, Render and RenderLate (inside the graphics frame), EndFrame; Shutdown at exit. Main thread only.

#include <cstdint>
#include <string_view>

namespace App {

class CFrameContext;
class CPanel;

class CScene {
public:
    explicit CScene(std::string_view name = "Vosk");
    // Stops being the current scene when it is the one registered.
    virtual ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    virtual void Create() {}
    virtual void Init() = 0;
    virtual void PostInit() {}
    virtual void LoadTexts() {}
    virtual void Load() = 0;
    virtual void PostLoad() {}
    virtual void BeginFrame() {}
    virtual void Update() = 0;
    virtual void LateUpdate() {}
    virtual void PostUpdate() {}
    virtual void Render() = 0;
    virtual void RenderLate() {}
    virtual void EndFrame() {}
    virtual void OnResize(CPanel* /*pPanel*/) {}
    virtual void Shutdown() = 0;

    CFrameContext* m_context = nullptr;
    uint64_t m_nameHash = 0;
};

}  // namespace App
