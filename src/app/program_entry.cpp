#include "app/program_entry.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "app/app_base.h"
#include "platform/input_controls.h"
#include "platform/platform.h"
#include "platform/service_locator.h"
#include "core/destroy_queue.h"
#include "core/linear_arena.h"

namespace App {

int32_t RunProgram(CAppBase& app, const RunOptions& options)
{
    int32_t exitCode = 0;
    app.Init();
    std::FILE* frameLog = options.frameLog.empty() ? nullptr : std::fopen(options.frameLog.c_str(), "w");
    if (app.m_platform != nullptr) {
        uint32_t frames = 0;
        while (true) {
            if (options.quitAfterFrames != 0 && ++frames == options.quitAfterFrames) {
                app.m_platform->Quit(0);
            }
            const bool running = app.RunFrame(exitCode);
            if (frameLog != nullptr) {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
                std::fprintf(frameLog, "%" PRId64 " %s\n", micros, options.frameStage ? options.frameStage() : "-");
                std::fflush(frameLog);
            }
            if (!running) {
                break;
            }
        }
    }
    if (frameLog != nullptr) {
        std::fclose(frameLog);
    }
    app.Shutdown();
    // Entries the render worker has not reached yet are released whatever their age.
    CDestroyQueue::Get().DrainAll();
    // The services live in the arena; what they hold outside it (the window, the GPU device, heap buffers) is
    // given back before the arena goes, and nothing may reach them afterwards.
    CInputControls::Get().m_device = nullptr;
    CServiceLocator::ReleaseServices();
    CLinearArena& arena = CLinearArena::Get();
    arena.Reset();
    arena.Release();
    return exitCode;
}

}  // namespace App
