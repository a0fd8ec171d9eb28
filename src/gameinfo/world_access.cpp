#include "gameinfo/world_access.h"

#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utf.h"
#include "util/save_paths.h"

namespace App {

namespace {

namespace fs = std::filesystem;

// False for a folder or plain file that cannot be written; true for anything else (absent, a link, a device), which
// the game leaves alone anyway.
bool IsWritable(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return true;
    }
    if (S_ISDIR(info.st_mode)) {
        return (info.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK | X_OK) == 0;
    }
    return !S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) != 0;
}

// The names the game saves under: "info", "universe", "wgen_rand", "player", "inventory" and the chunk files.
bool IsSavedFileName(std::string_view name)
{
    constexpr std::string_view kChunk = ".chk";
    const size_t dot = name.find('.');
    return dot == std::string_view::npos || (dot + kChunk.size() == name.size() && name.ends_with(kChunk));
}

}  // namespace

std::u16string FindUnwritableWorldPath(const std::u16string& worldFolder)
{
    const fs::path root(Util::WideToUtf8(worldFolder));
    if (!IsWritable(root)) {
        return worldFolder;
    }
    std::error_code error;
    fs::recursive_directory_iterator it(root, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        const bool folder = entry.is_directory(typeError) && !entry.is_symlink(typeError);
        if ((folder || IsSavedFileName(entry.path().filename().string())) && !IsWritable(entry.path())) {
            return Util::Utf8ToWide(entry.path().string());
        }
    }
    // A world whose folders cannot even be listed cannot be saved either.
    return error ? worldFolder : std::u16string();
}

std::u16string FindUnwritableWorldInfo(const std::u16string& worldFolder)
{
    const std::u16string info = worldFolder + std::u16string(Util::kInfoSuffix);
    if (!IsWritable(fs::path(Util::WideToUtf8(worldFolder)))) {
        return worldFolder;
    }
    return IsWritable(fs::path(Util::WideToUtf8(info))) ? std::u16string() : info;
}

}  // namespace App
