/*
 * Builds the paths of the game's data, each from the one above it. Each is made on first use and
 * kept until exit, so later changes to the environment have no effect.
 */
#include "util/save_paths.h"

#include <cstdlib>

#include "core/utf.h"

namespace Util {

const std::u16string& GetAppDataPath()
{
    static const std::u16string path = [] {
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and HOME is used.
        if (dataHome != nullptr && dataHome[0] == '/') {
            return Utf8ToWide(dataHome);
        }
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] != '\0') {
            return Utf8ToWide(std::string(home) + "/.local/share");
        }
        return std::u16string();
    }();
    return path;
}

const std::u16string& SaveRootDir()
{
    static const std::u16string path = GetAppDataPath() + u"/orrivane/";
    return path;
}

const std::u16string& GameDataDir()
{
    // Folder paths end in a slash, so names are appended directly.
    static const std::u16string path = SaveRootDir() + u"gamedata/";
    return path;
}

const std::u16string& SettingsPath()
{
    static const std::u16string path = GameDataDir() + u"settings";
    return path;
}

const std::u16string& ServerListPath()
{
    static const std::u16string path = GameDataDir() + u"serverlist";
    return path;
}

const std::u16string& WorldsDir()
{
    static const std::u16string path = GameDataDir() + u"worlds/";
    return path;
}

}  // namespace Util
