#include "app/app_base.h"

#include "platform/input.h"
#include "platform/input_controls.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "audio/audio_resource_hooks.h"
#include "core/destroy_queue.h"
#include "core/frame_context.h"
#include "core/linear_arena.h"
#include "graphics/debug_overlay.h"
#include "graphics/resource_walks.h"
#include "graphics/vk_resource_hooks.h"
#include "resources/resource_pack.h"

namespace App {

namespace {
constexpr uint8_t kReportUnusedKey = 'J';
}

CScene* CAppBase::Scene()
{
    return CFrameContext::Get().m_scene;
}

void CAppBase::Init()
{
    if (CLinearArena::Get().m_block == nullptr) {
        CLinearArena::Get().Create();
    }
    // The registries create textures through the backend, so its hooks go in before anything registers one.
    Graphics::InstallResourceHooks(Resources::CResourcePack::Get());
    Audio::InstallResourceHooks(Resources::CResourcePack::Get());
    if (CScene* pScene = Scene()) {
        pScene->Create();
    }
    Create();
    if (CScene* pScene = Scene()) {
        pScene->Init();
        pScene->PostInit();
        pScene->LoadTexts();
    }
    CreateResources();
    CDebug::Get().Load();
    if (CScene* pScene = Scene()) {
        pScene->PostLoad();
    }
    // The descriptor heaps exist now, sized by what the creation pass reserved: every resource writes its views.
    Graphics::CreateRegisteredViews(Resources::CResourcePack::Get());
}

void CAppBase::CreateResourcesPass()
{
    CDebug::Get().Init();
    if (CScene* pScene = Scene()) {
        pScene->Load();
    }
    Graphics::CreateRegisteredResources(Resources::CResourcePack::Get());
}

void CAppBase::BeginFrame()
{
    CInputControls& controls = CInputControls::Get();
    if (m_platform != nullptr && m_platform->HasFocus()) {
        if (CInput* pDevice = controls.Device()) {
            pDevice->BeginFrame();
        }
        controls.Evaluate();
    } else {
        controls.ResetInput();
    }
    CFrameContext::Get().m_frameClock.Tick();
    if (CScene* pScene = Scene()) {
        pScene->BeginFrame();
    }
}

void CAppBase::Update()
{
    if (CScene* pScene = Scene()) {
        pScene->Update();
    }
}

void CAppBase::LateUpdate()
{
    if (CScene* pScene = Scene()) {
        pScene->LateUpdate();
    }
    if (CInput* pDevice = CInputControls::Get().Device()) {
        pDevice->EndFrame();
    }
}

void CAppBase::PostUpdate()
{
    if (CScene* pScene = Scene()) {
        pScene->PostUpdate();
    }
}

void CAppBase::Render()
{
    if (CScene* pScene = Scene()) {
        pScene->Render();
    }
}

void CAppBase::RenderLate()
{
    if (CScene* pScene = Scene()) {
        pScene->RenderLate();
    }
}

void CAppBase::EndFrame()
{
    if (CScene* pScene = Scene()) {
        pScene->EndFrame();
    }
}

void CAppBase::Shutdown()
{
    Graphics::ReleaseRegisteredResources(Resources::CResourcePack::Get());
    if (CScene* pScene = Scene()) {
        pScene->Shutdown();
    }
    CDebug::Get().Release();
}

bool CAppBase::RunFrame(int32_t& exitCode)
{
    BeginFrame();
    Update();
    // Materials and shader instances step once a frame; J lists the resources nobody uses.
    CInput* pDevice = CInputControls::Get().Device();
    Resources::CResourcePack::Get().Tick(pDevice != nullptr && pDevice->KeyPressed(kReportUnusedKey));
    LateUpdate();
    // After LateUpdate and before Render: an object queued during Update carries the frame about to be rendered.
    CDestroyQueue::Get().AdvanceFrame();
    PostUpdate();
    Render();
    EndFrame();
    return m_platform->PumpMessages(exitCode);
}

}  // namespace App
