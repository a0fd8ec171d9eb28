/*
 * Builds the platform and input device on demand and destroys them in a fixed order at exit. One
 * mutex covers building, recording the graphics slot and release, while the public slots
 * themselves can be read without it.
 */
#include "platform/service_locator.h"

#include <mutex>

#include "platform/input_sdl.h"
#include "platform/platform_sdl.h"
#include "core/linear_arena.h"
#include "graphics/graphics_api.h"

namespace App {

namespace {
// Not recursive: a constructor or destructor run under this lock must not call back into a locking
// method here.
std::mutex g_buildMutex;
}

CServiceLocator& CServiceLocator::Get()
{
    static CServiceLocator locator;
    return locator;
}

CPlatform* CServiceLocator::GetPlatform()
{
    std::scoped_lock lock(g_buildMutex);
    CServiceLocator& locator = Get();
    // A slot filled beforehand is returned as it is and not marked as arena-built, so release
    // leaves that object alone.
    if (locator.m_platform == nullptr) {
        locator.m_platform = CLinearArena::Get().New<CPlatformSdl>();
        locator.m_platformInArena = true;
    }
    return locator.m_platform;
}

CInput* CServiceLocator::GetInput()
{
    std::scoped_lock lock(g_buildMutex);
    CServiceLocator& locator = Get();
    if (locator.m_input == nullptr) {
        locator.m_input = CLinearArena::Get().New<CInputSdl>();
        locator.m_inputInArena = true;
    }
    return locator.m_input;
}

void CServiceLocator::SetArenaGraphics(Graphics::CGraphicsAPI* pGraphics)
{
    std::scoped_lock lock(g_buildMutex);
    CServiceLocator& locator = Get();
    locator.m_graphics = pGraphics;
    // Passing null clears the mark as well as the slot.
    locator.m_graphicsInArena = pGraphics != nullptr;
}

void CServiceLocator::ReleaseServices()
{
    std::scoped_lock lock(g_buildMutex);
    CServiceLocator& locator = Get();
    // The backend draws into the platform's window and the input device holds an SDL controller: both go before
    // the platform, which closes SDL.
    if (locator.m_graphicsInArena && locator.m_graphics != nullptr) {
        // Ends the object only; its memory stays with the arena.
        locator.m_graphics->~CGraphicsAPI();
    }
    if (locator.m_inputInArena && locator.m_input != nullptr) {
        locator.m_input->~CInput();
    }
    if (locator.m_platformInArena && locator.m_platform != nullptr) {
        locator.m_platform->~CPlatform();
    }
    // Emptied whoever owned the object, so a later request builds a new service.
    locator.m_graphics = nullptr;
    locator.m_platform = nullptr;
    locator.m_input = nullptr;
    // The compiler lives in the arena too and holds nothing outside it.
    locator.m_shaderCompiler = nullptr;
    locator.m_graphicsInArena = false;
    locator.m_platformInArena = false;
    locator.m_inputInArena = false;
}

}  // namespace App
