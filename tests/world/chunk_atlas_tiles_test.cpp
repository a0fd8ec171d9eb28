/*
 * Checks how atlas tiles are classed as cut (a texel the shader would discard) or glowing, and how
 * that marks chunk quads. The first two tests write small DDS files, have CChunkAtlasTiles read an
 * albedo and an emissive one, and look at the resulting bits. The last one sets the bits by hand
 * and passes quads through Mark. Coordinates come in two scales: texels when an atlas is built,
 * and 512ths of the atlas when it is queried.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "world/chunk_atlas_tiles.h"

namespace {

using Multiverse::CChunkAtlasTiles;

std::string Narrow(const TestSupport::CTempFolder& folder, const char* name) { return (folder.Path() / name).string(); }

// An uncompressed 32-bit RGBA DDS file of one level, as the baker writes the atlases.
void WriteAtlas(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& texels)
{
    std::vector<uint8_t> bytes;
    // Appends a value lowest byte first, whatever the byte order of the machine.
    const auto put = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    // The fields follow in file order, 32 values of 4 bytes each, so the texels begin at byte 128.
    // Adding or dropping a value would shift everything after it.
    put(0x20534444);
    put(124);
    put(0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    put(height);
    put(width);
    // Bytes in one row of texels: 256 for a width of 64.
    put(width * 4);
    put(0);
    put(1);
    for (int i = 0; i < 11; ++i) {
        put(0);
    }
    put(32);
    put(0x40 | 0x1);  // RGB with alpha
    put(0);
    put(32);
    put(0x000000FF);
    put(0x0000FF00);
    put(0x00FF0000);
    put(0xFF000000);
    put(0x1000);
    for (int i = 0; i < 4; ++i) {
        put(0);
    }
    bytes.insert(bytes.end(), texels.begin(), texels.end());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the caller goes on to read it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A 64 x 64 atlas (2 x 2 texels a tile), every texel opaque black, with the texels given changed.
struct Texel {
    uint32_t x, y;
    uint8_t rgba[4];
};
std::vector<uint8_t> Atlas(std::initializer_list<Texel> changed)
{
    std::vector<uint8_t> texels(64 * 64 * 4, 0);
    // Alpha is the fourth byte of each texel, hence the start at 3 and the step of 4.
    for (size_t i = 3; i < texels.size(); i += 4) {
        texels[i] = 255;
    }
    for (const Texel& t : changed) {
        // Rows follow each other, 64 texels of 4 bytes apiece: texel (7, 1) starts at (64 + 7) * 4
        // = 284.
        std::copy(t.rgba, t.rgba + 4, texels.begin() + static_cast<std::ptrdiff_t>((t.y * 64 + t.x) * 4));
    }
    return texels;
}

// Atlas coordinates of tile (column, row), in 1/512ths: 16 to a tile.
struct Rect {
    uint32_t u0, v0, u1, v1;
};
// The far edges are the first coordinates of the next tile: Tile(3, 0) gives u from 48 to 64.
Rect Tile(uint32_t column, uint32_t row) { return {column * 16, row * 16, column * 16 + 16, row * 16 + 16}; }

TEST(ChunkAtlasTiles, TilesWithTexelsTheShaderCutsOrThatGlowAreFoundInTheFiles)
{
    TestSupport::CTempFolder folder;
    const std::string albedo = Narrow(folder, "albedo.dds");
    const std::string emissive = Narrow(folder, "emissive.dds");
    // Tile 3 has one texel at alpha 127 (the shader cuts below one half), tile 4 one at 128; tile (1, 2) glows
    // faintly in one texel's blue.
    WriteAtlas(albedo, 64, 64, Atlas({{7, 1, {0, 0, 0, 127}}, {9, 0, {0, 0, 0, 128}}}));
    // Halving a texel's position gives its tile: (3, 5) falls in tile (1, 2), as (7, 1) falls in
    // (3, 0) and (9, 0) in (4, 0) above.
    WriteAtlas(emissive, 64, 64, Atlas({{3, 5, {0, 0, 1, 255}}}));
    CChunkAtlasTiles tiles;
    ASSERT_TRUE(tiles.Read(albedo, emissive));
    // The far-edge case ends at u 48, just where the cut tile 3 begins, and must not pick it up.
    // The rectangle from 40 to 56 starts in tile 2 and does reach into tile 3. The single point
    // has no extent at all, but 50 / 16 still puts it in tile 3.
    const struct {
        const char* name;
        Rect rect;
        bool cut;
        bool glows;
    } cases[] = {
        {"the tile with a texel at 127", Tile(3, 0), true, false},
        {"the tile whose lowest alpha is 128", Tile(4, 0), false, false},
        {"the glowing tile", Tile(1, 2), false, true},
        {"a rectangle's far edge closes its tile and does not reach the next", Tile(2, 0), false, false},
        {"a rectangle over two tiles", {40, 0, 56, 16}, true, false},
        {"a single point of the cut tile", {50, 5, 50, 5}, true, false},
        {"a tile with nothing", Tile(10, 10), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tiles.Cut(c.rect.u0, c.rect.v0, c.rect.u1, c.rect.v1), c.cut);
        EXPECT_EQ(tiles.Glows(c.rect.u0, c.rect.v0, c.rect.u1, c.rect.v1), c.glows);
    }
}

TEST(ChunkAtlasTiles, AnAtlasThatCannotBeReadCutsAndLightsEveryTile)
{
    TestSupport::CTempFolder folder;
    const std::string good = Narrow(folder, "good.dds");
    const std::string odd = Narrow(folder, "odd.dds");
    WriteAtlas(good, 64, 64, Atlas({}));
    // 48 texels do not split into 32 tiles.
    WriteAtlas(odd, 48, 48, std::vector<uint8_t>(48 * 48 * 4, 255));
    // Each case spoils one of the two atlases and leaves the other readable, so a failure on
    // either side is tested alone.
    const struct {
        const char* name;
        std::string albedo;
        std::string emissive;
    } cases[] = {
        {"no albedo file", Narrow(folder, "missing.dds"), good},
        {"no emission file", good, Narrow(folder, "missing.dds")},
        {"sides that do not split into tiles", odd, good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChunkAtlasTiles tiles;
        EXPECT_FALSE(tiles.Read(c.albedo, c.emissive));
        // One unreadable atlas is enough to set both sets of bits, including the set that belongs
        // to the readable one.
        EXPECT_TRUE(tiles.m_cut.all());
        EXPECT_TRUE(tiles.m_glowing.all());
    }
    // Without an atlas at all (no graphics device), every tile is whole and glowing.
    const CChunkAtlasTiles unknown = CChunkAtlasTiles::Unknown();
    EXPECT_TRUE(unknown.m_cut.none());
    EXPECT_TRUE(unknown.m_glowing.all());
}

TEST(ChunkAtlasTiles, QuadsOnCutOrGlowingTilesAreMarkedAndPaintedOnesNever)
{
    CChunkAtlasTiles tiles;
    // The index is the tile's column here, since these quads all lie in row 0.
    tiles.m_cut.set(3);
    tiles.m_glowing.set(5);
    // Builds one quad covering a whole tile of the top row, with the same palette value on all
    // four corners. For tile 3 its u runs from 48 to 64.
    const auto quad = [](uint32_t tile, uint8_t palette) {
        std::vector<Graphics::ChunkVertex> vertices(4);
        const uint16_t u = static_cast<uint16_t>(tile * 16);
        const uint16_t next = static_cast<uint16_t>(u + 16);
        const uint16_t corners[4][2] = {{u, 0}, {next, 0}, {next, 16}, {u, 16}};
        for (int k = 0; k < 4; ++k) {
            // Set beforehand so that the check below can tell whether Mark adds its flags or
            // overwrites what is there.
            vertices[k].m_flags = Graphics::kChunkSkyLight;
            vertices[k].m_uv[0] = corners[k][0];
            vertices[k].m_uv[1] = corners[k][1];
            vertices[k].m_palette[0] = palette;
        }
        return vertices;
    };
    const struct {
        const char* name;
        uint32_t tile;
        uint8_t palette;
        uint16_t flags;
    } cases[] = {
        {"on the cut tile", 3, 0, Graphics::kChunkCut},
        {"on the glowing tile", 5, 0, Graphics::kChunkGlows},
        {"on a plain tile", 4, 0, 0},
        {"painted, over the cut tile", 3, 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Graphics::ChunkVertex> vertices = quad(c.tile, c.palette);
        // The count is in quads, so 1 covers all four vertices.
        tiles.Mark(vertices.data(), 1);
        for (const Graphics::ChunkVertex& vertex : vertices) {
            // Every corner must carry the mark, not just the first. The painted quad keeps only
            // its sky light although it lies on the cut tile.
            EXPECT_EQ(vertex.m_flags, Graphics::kChunkSkyLight | c.flags);
        }
    }
}

}  // namespace
