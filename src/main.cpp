// The program entry. It runs with its working folder at the executable's own folder, so the game's
// "../Resources/..." paths find the baked resources wherever it is started from.

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/utf.h"
#include "core/version.h"

int main(int /*argc*/, char** /*argv*/)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::filesystem::current_path(executable.parent_path(), error);
    }
    const std::string version = Util::WideToUtf8(App::VersionToString(kProgramVersion));
    std::printf("Orrivane %s\n", version.c_str());
    return 0;
}
