#pragma once
// A small scene for the application's tests: it records the phases it is driven through and can run a hook in
// each frame's Update.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace TestSupport {

class CTestScene final : public App::CScene {
public:
    void Create() override { m_log.push_back("Create"); }
    void Init() override { m_log.push_back("Init"); }
    void PostInit() override { m_log.push_back("PostInit"); }
    void LoadTexts() override { m_log.push_back("LoadTexts"); }
    void Load() override { m_log.push_back("Load"); }
    void PostLoad() override { m_log.push_back("PostLoad"); }
    void BeginFrame() override { m_log.push_back("BeginFrame"); }
    void Update() override;
    void LateUpdate() override { m_log.push_back("LateUpdate"); }
    void PostUpdate() override { m_log.push_back("PostUpdate"); }
    void Render() override { m_log.push_back("Render"); }
    void RenderLate() override { m_log.push_back("RenderLate"); }
    void EndFrame() override { m_log.push_back("EndFrame"); }
    void OnResize(App::CPanel* pPanel) override;
    void Shutdown() override { m_log.push_back("Shutdown"); }

    std::vector<std::string> m_log;
    std::function<void(int frame)> m_onUpdate;
    std::vector<std::string>* m_sharedLog = nullptr;  // the resize chain's order is written here too
    int m_frame = 0;
};

}  // namespace TestSupport
