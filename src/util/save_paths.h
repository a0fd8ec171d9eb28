#pragma once
// Where the game keeps its saves: the application-data folder + "/orrivane/gamedata/". Paths use "/".

#include <string>
#include <string_view>

namespace Util {

// $XDG_DATA_HOME, or ~/.local/share when it is unset; read once and kept for the life of the process.
// Empty when neither is known.
const std::u16string& GetAppDataPath();

const std::u16string& SaveRootDir();    // application-data folder + "/orrivane/"
const std::u16string& GameDataDir();    // SaveRootDir() + "gamedata/"
const std::u16string& SettingsPath();   // GameDataDir() + "settings"
const std::u16string& ServerListPath(); // GameDataDir() + "serverlist"
const std::u16string& WorldsDir();      // GameDataDir() + "worlds/"

inline constexpr std::u16string_view kInfoSuffix = u"/info";
inline constexpr std::u16string_view kUniverseSuffix = u"/universe";
inline constexpr std::u16string_view kUtilsSuffix = u"/utils/";
inline constexpr std::u16string_view kWorldGenRandSuffix = u"/wgen_rand";
inline constexpr std::u16string_view kRegionsSuffix = u"/regions/";
inline constexpr std::u16string_view kSourceNetSuffix = u"/sourcenet/";
inline constexpr std::u16string_view kUsersSuffix = u"/users/";
inline constexpr std::u16string_view kPlayerSuffix = u"/player";
inline constexpr std::u16string_view kInventorySuffix = u"/inventory";

}  // namespace Util
