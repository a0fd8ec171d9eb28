/*
 * Builds the SDL platform and input device on demand: under one shared mutex, each getter checks
 * its field in the single locator and fills it from the arena when null.
 */
#include "app/service_locator.h"

#include <mutex>

#include "app/input_sdl.h"
#include "app/platform_sdl.h"
#include "core/linear_arena.h"

namespace App {

namespace {
// Not recursive, so a constructor run under it must not call GetPlatform or GetInput.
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
    if (locator.m_platform == nullptr) {
        locator.m_platform = CLinearArena::Get().New<CPlatformSdl>();
    }
    return locator.m_platform;
}

CInput* CServiceLocator::GetInput()
{
    std::scoped_lock lock(g_buildMutex);
    CServiceLocator& locator = Get();
    if (locator.m_input == nullptr) {
        locator.m_input = CLinearArena::Get().New<CInputSdl>();
    }
    return locator.m_input;
}

}  // namespace App
