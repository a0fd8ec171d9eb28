#pragma once
// Every texture the game loads, painted by code: the block atlas and its palette, water, interface frames and
// sprites, logos, sky and environment sprites, noise and the two cube maps.

#include <string>
#include <vector>

#include "bake/bake_output.h"
#include "bake/image.h"

namespace Bake {

inline constexpr int kAtlasTileSize = 16;
inline constexpr int kAtlasTilesPerRow = 32;

// The block atlas, tile n at column n mod 32, row n div 32.
CImage PaintBlockAtlas();
CImage PaintBlockAtlasEmissive();
// The studio logo at a given size (also the window icon's picture).
CImage PaintLogo(int size);

// Writes every DDS file under Textures/; false when a file cannot be written.
bool BakeTextures(CBakeOutput& output, std::vector<std::string>& written);

}  // namespace Bake
