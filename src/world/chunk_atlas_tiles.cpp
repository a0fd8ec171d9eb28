/*
 * Boils the two block atlas images down to one cut bit and one glow bit per tile, then stamps
 * those bits on mesh quads as vertex flags. Current reads the images once and hands every caller
 * the same constant object. Read takes each file through ReadTexels and MarkTiles, which both fill
 * plain row-by-row data. Mark needs the quads' texture coordinates and palette values filled in
 * beforehand, and looks its tiles up through Any.
 */
#include "world/chunk_atlas_tiles.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/hash_name.h"
#include "core/utf.h"
#include "graphics/dds_file.h"
#include "graphics/texture.h"
#include "resources/resource_pack.h"

namespace Multiverse {

namespace {

constexpr uint32_t kDxgiRgba8 = 28;
constexpr uint32_t kDxgiRgba8Srgb = 29;
constexpr uint32_t kDxgiBgra8 = 87;

// The top level of an 8-bit four-channel atlas (alpha in the fourth byte whatever the colour order): its texels,
// row by row, with the sides. False for any other file.
bool ReadTexels(const std::string& path, std::vector<uint8_t>& texels, uint32_t& width, uint32_t& height)
{
    std::vector<uint8_t> file;
    Graphics::DdsHeader header;
    uint64_t pixelOffset = 0;
    uint64_t pixelBytes = 0;
    if (Graphics::ReadDDSFile(path, file, header, pixelOffset, pixelBytes) != Graphics::DdsResult::Ok) {
        return false;
    }
    const Graphics::DdsPlaneQuery planes = [](uint32_t dxgi) -> uint32_t {
        return dxgi == kDxgiRgba8 || dxgi == kDxgiRgba8Srgb || dxgi == kDxgiBgra8 ? 1 : 0;
    };
    Graphics::DdsTextureDesc desc;
    if (Graphics::DescribeDDSTexture(header, pixelBytes, planes, desc) != Graphics::DdsResult::Ok ||
        desc.dimension != Graphics::kDdsTexture2D || desc.subresources.empty()) {
        return false;
    }
    const Graphics::DdsSubresource& top = desc.subresources.front();
    width = top.width;
    height = top.height;
    texels.resize(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows in the file lie rowPitch bytes apart, which may be more than their texels take, so
        // each is copied by itself. The result is packed at width * 4 bytes a row, the layout
        // MarkTiles indexes.
        const uint8_t* row = file.data() + pixelOffset + top.offset + y * top.rowPitch;
        std::copy_n(row, size_t{width} * 4, texels.begin() + static_cast<std::ptrdiff_t>(size_t{y} * width * 4));
    }
    return true;
}

// Marks the tiles where any texel passes the test.
template <typename Test>
bool MarkTiles(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height,
               std::bitset<CChunkAtlasTiles::kTiles>& tiles, Test&& test)
{
    constexpr uint32_t n = CChunkAtlasTiles::kTilesPerRow;
    // Both sides must be multiples of 32: a tile then has a whole number of texels and the tile
    // number stays below 1024. In a 1024 x 1024 atlas a tile is 32 texels wide, so the texel at x
    // 40, y 70 belongs to row 2, column 1, which is tile 65.
    if (width < n || height < n || width % n != 0 || height % n != 0) {
        return false;
    }
    const uint32_t tileWidth = width / n;
    const uint32_t tileHeight = height / n;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (test(&texels[(size_t{y} * width + x) * 4])) {
                tiles.set((y / tileHeight) * n + x / tileWidth);
            }
        }
    }
    return true;
}

std::string RegisteredPath(std::string_view name)
{
    const Graphics::CTexture* pTexture = Resources::CResourcePack::Get().FindTexture(HashName(name));
    return pTexture != nullptr ? Util::WideToUtf8(pTexture->m_path) : std::string();
}

}  // namespace

std::shared_ptr<const CChunkAtlasTiles> CChunkAtlasTiles::Current()
{
    static std::mutex s_lock;
    static std::shared_ptr<const CChunkAtlasTiles> s_read;
    static const auto s_unknown = std::make_shared<const CChunkAtlasTiles>(Unknown());
    // The lock is held while the files are read, so threads that arrive during the first read wait
    // for its result instead of reading again.
    std::scoped_lock lock(s_lock);
    if (s_read == nullptr) {
        const std::string albedo = RegisteredPath("world_blocks_albedo");
        const std::string emissive = RegisteredPath("world_blocks_emissive");
        if (albedo.empty() || emissive.empty()) {
            // Nothing is kept in s_read here, so the next call looks for the textures again. Once
            // Read has run, its outcome stays for good, even when it failed.
            return s_unknown;
        }
        auto tiles = std::make_shared<CChunkAtlasTiles>();
        tiles->Read(albedo, emissive);
        s_read = std::move(tiles);
    }
    return s_read;
}

CChunkAtlasTiles CChunkAtlasTiles::Unknown()
{
    CChunkAtlasTiles tiles;
    tiles.m_glowing.set();
    return tiles;
}

bool CChunkAtlasTiles::Read(const std::string& albedoPath, const std::string& emissivePath)
{
    m_cut.reset();
    m_glowing.reset();
    std::vector<uint8_t> texels;
    uint32_t width = 0;
    uint32_t height = 0;
    // The shader discards below one half: alpha 127 of 255 and under.
    const bool albedo = ReadTexels(albedoPath, texels, width, height) &&
                        MarkTiles(texels, width, height, m_cut, [](const uint8_t* texel) { return texel[3] < 128; });
    // This runs even when the albedo atlas failed, and overwrites the texels and both sides, so
    // the two atlases may differ in size.
    const bool emissive =
        ReadTexels(emissivePath, texels, width, height) &&
        MarkTiles(texels, width, height, m_glowing,
                  [](const uint8_t* texel) { return texel[0] != 0 || texel[1] != 0 || texel[2] != 0; });
    // One bad file spoils both sets, since a set left empty by a failure would pass for an atlas
    // without cut or glowing tiles.
    if (!albedo || !emissive) {
        m_cut.set();
        m_glowing.set();
        return false;
    }
    return true;
}

void CChunkAtlasTiles::Mark(Graphics::ChunkVertex* pVertices, uint32_t quads) const
{
    for (uint32_t q = 0; q < quads; ++q) {
        Graphics::ChunkVertex* quad = pVertices + 4 * static_cast<size_t>(q);
        // The first vertex speaks for the whole quad: a non-zero value means a painted face, whose
        // flags are left alone.
        if (quad[0].m_palette[0] != 0) {
            continue;
        }
        // The smallest and largest coordinates of the four corners give the rectangle, so neither
        // the order of the vertices nor a turned or mirrored texture matters.
        uint32_t low[2] = {quad[0].m_uv[0], quad[0].m_uv[1]};
        uint32_t high[2] = {low[0], low[1]};
        for (int k = 1; k < 4; ++k) {
            for (int a = 0; a < 2; ++a) {
                low[a] = std::min<uint32_t>(low[a], quad[k].m_uv[a]);
                high[a] = std::max<uint32_t>(high[a], quad[k].m_uv[a]);
            }
        }
        const auto flags = static_cast<uint16_t>((Cut(low[0], low[1], high[0], high[1]) ? Graphics::kChunkCut : 0) |
                                                 (Glows(low[0], low[1], high[0], high[1]) ? Graphics::kChunkGlows : 0));
        for (int k = 0; k < 4; ++k) {
            // The bits are added to the flags already there and none is cleared.
            quad[k].m_flags = static_cast<uint16_t>(quad[k].m_flags | flags);
        }
    }
}

bool CChunkAtlasTiles::Any(const std::bitset<kTiles>& tiles, uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1)
{
    // A rectangle's far edge belongs to the tile it closes, not to the next one (a face spans its tile exactly).
    const auto first = [](uint32_t a) { return std::min(a / kUnitsPerTile, kTilesPerRow - 1); };
    // From 16 to 32 only column 1 is tested, because 31 / 16 is 1. An empty span at 32 still tests
    // column 2, and a coordinate of 512 is held to column 31.
    const auto last = [&first](uint32_t a, uint32_t b) { return b > a ? first(b - 1) : first(a); };
    for (uint32_t row = first(v0); row <= last(v0, v1); ++row) {
        for (uint32_t column = first(u0); column <= last(u0, u1); ++column) {
            if (tiles.test(row * kTilesPerRow + column)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace Multiverse
