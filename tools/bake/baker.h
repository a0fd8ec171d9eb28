#pragma once
// The whole bake: reads assets/ and writes the Resources tree with the names, formats and layout the game reads.

#include <filesystem>
#include <string>
#include <vector>

namespace Bake {

struct BakeOptions {
    std::filesystem::path assets;       // the repository's assets/ folder
    std::filesystem::path fontModules;  // node_modules holding the @fontsource packages; empty: no fonts
    std::filesystem::path output;       // the Resources folder
};

// The fonts: the .ufa path under Resources and the font file inside the npm package.
struct FontSource {
    const char* ufaPath;
    const char* moduleFile;
};
inline constexpr FontSource kFontSources[] = {
    {"Fonts/Iceland/Iceland-Regular.ufa", "@fontsource/iceland/files/iceland-latin-400-normal.woff"},
    {"Fonts/Orbitron/Orbitron-Regular.ufa", "@fontsource/orbitron/files/orbitron-latin-400-normal.woff"},
    {"Fonts/Share_Tech_Mono/ShareTechMono-Regular.ufa",
     "@fontsource/share-tech-mono/files/share-tech-mono-latin-400-normal.woff"},
};

inline constexpr const char* kTextTablePath = "Localization/texts_en.tsv";
inline constexpr const char* kLocalisationPath = "Localization/localizedText_en.loc";
inline constexpr const char* kPackagePath = "Packages/pack.vxp";
inline constexpr const char* kRobotPath = "Models/Player/robot.ply";
inline constexpr const char* kIconPath = "Textures/Icons/icon_bw_000.ico";

// False after printing the reason to standard error.
bool RunBake(const BakeOptions& options);

}  // namespace Bake
