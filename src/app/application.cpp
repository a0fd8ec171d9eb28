#include "app/application.h"

#include "core/destroy_queue.h"
#include "platform/platform.h"
#include "platform/scene.h"
#include "platform/service_locator.h"
#include "graphics/particle_system.h"
#include "graphics/resource_walks.h"
#include "graphics/vk_graphics.h"
#include "resources/resource_pack.h"
#include "world/game_loader.h"

namespace App {

void CApplication::Create()
{
    m_platform = CServiceLocator::GetPlatform();
    m_platform->m_title = kTitle;
    m_platform->m_iconPath = kIconPath;
    m_platform->m_cursorMode = kCursorFree;
    m_platform->m_resizeResources = [](CPanel* pPanel) {
        Graphics::ResizeRegisteredResources(Resources::CResourcePack::Get(), pPanel);
    };
    m_platform->Init();

    CServiceLocator& locator = CServiceLocator::Get();
    if (locator.m_graphics == nullptr) {
        Graphics::CVkGraphics::Allocate();
    }
    m_graphics = locator.m_graphics;
    m_graphics->CreateDevice();
    m_graphics->CreateSwapChain(m_platform->GetPanel(0));
    m_graphics->m_clearColour[0] = 1.0f;
    m_graphics->m_clearColour[1] = 1.0f;
    m_graphics->m_clearColour[2] = 1.0f;
    m_graphics->m_clearColour[3] = 0.0f;
    // The world's job pool, with a graphics builder for each of its threads.
    CGameLoader::Get().Init();
    // Particle emitters made as jobs build their GPU objects on the loader's chunk thread.
    Graphics::CParticleEmitter::SetJobSubmitter([](Graphics::CParticleEmitter::BuilderJob job) {
        return CGameLoader::Get().SubmitGraphicsJob(std::move(job));
    });
}

void CApplication::CreateResources()
{
    m_graphics->CreateResources([this] { CreateResourcesPass(); });
}

void CApplication::Render()
{
    m_graphics->RenderFrame(
        [] {
            if (CScene* pScene = Scene()) {
                pScene->Render();
                pScene->RenderLate();
            }
        },
        0, nullptr);
}

void CApplication::Shutdown()
{
    // The job pool's threads and builders go first: nothing may record on a builder once the device is going.
    CGameLoader::Get().Release();
    // Vulkan objects must go before their device: the GPU is let finish, the registries and the scene release
    // their objects, and only then does the backend shut down and destroy the device.
    if (m_graphics != nullptr) {
        m_graphics->WaitForGpu();
    }
    CAppBase::Shutdown();
    // What the scene handed to deferred destruction as it let go (every chunk's meshes among it) holds buffers of
    // this device: it is released now, the GPU being idle, rather than after the device is gone.
    CDestroyQueue::Get().DrainAll();
    if (m_graphics != nullptr) {
        m_graphics->Shutdown();
    }
    if (m_platform != nullptr) {
        m_platform->ReleaseCursor();
    }
}

}  // namespace App
