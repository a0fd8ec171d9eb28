#pragma once
// What the chunk meshes need to know of the block atlas: which tiles hold texels the chunk shader cuts away (alpha
// below one half) and which give off light. Faces on the other tiles are drawn by a shader without the discard, so
// the rasteriser writes their depth before shading, and skip the emission texture, which holds nothing there.
// Read once from the two files the texture registry loads for "world_blocks_albedo" and "world_blocks_emissive";
// while it holds no atlas (no graphics device) every tile counts as whole and glowing, and a file that cannot be
// read makes every tile cut and glowing, as every face was drawn before. Any thread.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/chunk_vertex.h"

namespace Multiverse {

class CChunkAtlasTiles {
public:
    static constexpr uint32_t kTilesPerRow = 32;
    static constexpr uint32_t kTiles = kTilesPerRow * kTilesPerRow;
    // Atlas coordinates travel in 1/512ths (see graphics/chunk_vertex.h): 16 to a tile.
    static constexpr uint32_t kUnitsPerTile = 16;

    // The atlas of the texture registry, read on the first call that finds it there.
    static std::shared_ptr<const CChunkAtlasTiles> Current();
    // Every tile whole (nothing is cut) and glowing.
    static CChunkAtlasTiles Unknown();

    // From an albedo and an emission atlas of 8-bit RGBA texels; false (and every tile cut and glowing) when a file
    // cannot be read, is of another format, or its sides do not split into 32 tiles.
    bool Read(const std::string& albedoPath, const std::string& emissivePath);

    // Sets kChunkCut and kChunkGlows on the quads (four vertices each) that show such tiles; a painted face reads
    // neither, it shows its palette colour.
    void Mark(Graphics::ChunkVertex* pVertices, uint32_t quads) const;

    // Over the tiles an atlas rectangle touches, in 1/512ths, corners included.
    bool Cut(uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1) const { return Any(m_cut, u0, v0, u1, v1); }
    bool Glows(uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1) const { return Any(m_glowing, u0, v0, u1, v1); }

    std::bitset<kTiles> m_cut;
    std::bitset<kTiles> m_glowing;

private:
    static bool Any(const std::bitset<kTiles>& tiles, uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1);
};

}  // namespace Multiverse
