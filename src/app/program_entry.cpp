#include "app/program_entry.h"

#include "app/app_base.h"
#include "app/input_controls.h"
#include "app/platform.h"
#include "app/service_locator.h"
#include "core/destroy_queue.h"
#include "core/linear_arena.h"

namespace App {

int32_t RunProgram(CAppBase& app, const RunOptions& options)
{
    int32_t exitCode = 0;
    app.Init();
    if (app.m_platform != nullptr) {
        uint32_t frames = 0;
        while (true) {
            if (options.quitAfterFrames != 0 && ++frames == options.quitAfterFrames) {
                app.m_platform->Quit(0);
            }
            if (!app.RunFrame(exitCode)) {
                break;
            }
        }
    }
    app.Shutdown();
    // Entries the render worker has not reached yet are released whatever their age.
    CDestroyQueue::Get().DrainAll();
    CLinearArena& arena = CLinearArena::Get();
    arena.Reset();
    arena.Release();
    // The services lived in the arena: nothing may reach them any more.
    CServiceLocator& locator = CServiceLocator::Get();
    locator.m_platform = nullptr;
    locator.m_input = nullptr;
    locator.m_graphics = nullptr;
    CInputControls::Get().m_device = nullptr;
    return exitCode;
}

}  // namespace App
