// The program entry. It runs with its working folder at the executable's own folder, so the game's
// "../Resources/..." paths find the baked resources wherever it is started from.
//
// Test aids: ORRIVANE_QUIT_AFTER_FRAMES=N ends the program with status 0 after N frames; ORRIVANE_HOST_WORLD=name
// hosts the world of that name (made when it does not exist) right after start-up, before any menu.

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/application.h"
#include "app/program_entry.h"
#include "core/utf.h"

namespace {

App::RunOptions ReadRunOptions()
{
    App::RunOptions options;
    if (const char* text = std::getenv("ORRIVANE_QUIT_AFTER_FRAMES")) {
        uint32_t frames = 0;
        const auto [end, error] = std::from_chars(text, text + std::strlen(text), frames);
        if (error == std::errc() && *end == '\0') {
            options.quitAfterFrames = frames;
        }
    }
    return options;
}

}  // namespace

int main(int /*argc*/, char** /*argv*/)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::current_path(executable.parent_path(), error);
    }
    // The application (with the scene inside it, once there is one) is large: it lives on the heap, not the stack.
    auto application = std::make_unique<App::CApplication>();
    if (const char* world = std::getenv("ORRIVANE_HOST_WORLD")) {
        application->m_scene.m_hostOnStart = Util::Utf8ToWide(world);
    }
    const int32_t exitCode = App::RunProgram(*application, ReadRunOptions());
    application.reset();
    return exitCode;
}
