#include "bake/font_baker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>

#include "resources/font_file.h"

namespace Bake {

namespace {

// Glyphs are drawn this many times larger than the em, and the distance field is sampled down from there.
constexpr int kOversample = 4;
constexpr uint32_t kAtlasWidth = 512;

// Exact squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher).
void DistanceTransform1D(const std::vector<double>& f, std::vector<double>& d, int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    std::vector<double> z(static_cast<size_t>(n) + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    for (int q = 1; q < n; ++q) {
        double s = 0.0;
        while (true) {
            const int p = v[static_cast<size_t>(k)];
            s = ((f[static_cast<size_t>(q)] + q * q) - (f[static_cast<size_t>(p)] + p * p)) / (2.0 * (q - p));
            if (s > z[static_cast<size_t>(k)] || k == 0) {
                break;
            }
            --k;
        }
        if (s <= z[static_cast<size_t>(k)]) {
            s = z[static_cast<size_t>(k)];
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k) + 1] = std::numeric_limits<double>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<size_t>(k) + 1] < q) {
            ++k;
        }
        const int p = v[static_cast<size_t>(k)];
        d[static_cast<size_t>(q)] = (q - p) * (q - p) + f[static_cast<size_t>(p)];
    }
}

// Squared distance from every cell to the nearest cell where `inside` is set.
std::vector<double> DistanceTo(const std::vector<uint8_t>& inside, int width, int height)
{
    const double far = 1e20;
    std::vector<double> grid(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < grid.size(); ++i) {
        grid[i] = inside[i] != 0 ? 0.0 : far;
    }
    const int longest = std::max(width, height);
    std::vector<double> f(static_cast<size_t>(longest));
    std::vector<double> d(static_cast<size_t>(longest));
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            f[static_cast<size_t>(y)] = grid[static_cast<size_t>(y) * width + x];
        }
        DistanceTransform1D(f, d, height);
        for (int y = 0; y < height; ++y) {
            grid[static_cast<size_t>(y) * width + x] = d[static_cast<size_t>(y)];
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            f[static_cast<size_t>(x)] = grid[static_cast<size_t>(y) * width + x];
        }
        DistanceTransform1D(f, d, width);
        for (int x = 0; x < width; ++x) {
            grid[static_cast<size_t>(y) * width + x] = d[static_cast<size_t>(x)];
        }
    }
    return grid;
}

struct BakedGlyph {
    UI::GlyphRecord record;
    int fieldWidth = 0;
    int fieldHeight = 0;
    std::vector<uint8_t> field;
};

// The distance field of one glyph at the pixel size, with the padding around it.
BakedGlyph BakeGlyph(FT_Face face, int32_t code, FT_ULong character)
{
    BakedGlyph baked;
    baked.record.code = code;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return baked;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int pad = static_cast<int>(kFontPaddingPixels);
    const int big = kOversample;
    // The glyph's box in font pixels, rounded outward from the oversampled bitmap.
    const int left = static_cast<int>(std::floor(face->glyph->bitmap_left / static_cast<double>(big)));
    const int top = static_cast<int>(std::ceil(face->glyph->bitmap_top / static_cast<double>(big)));
    const int width = static_cast<int>(std::ceil((face->glyph->bitmap_left + static_cast<int>(bitmap.width)) /
                                                 static_cast<double>(big))) - left;
    const int height = top - static_cast<int>(std::floor((face->glyph->bitmap_top - static_cast<int>(bitmap.rows)) /
                                                         static_cast<double>(big)));
    baked.record.advance = static_cast<int32_t>(std::lround(face->glyph->advance.x / 64.0 / big));
    if (bitmap.width == 0 || bitmap.rows == 0) {
        return baked;  // the blank: metrics only
    }
    // The toolkit draws a glyph as a quad of (width + padding) × (height + padding) with its bottom-left corner at
    // the bearing point. The field reaches one padding beyond the ink on every side, so the record's box is the
    // ink grown by one padding, starting one padding left of the ink: the quad then covers the field exactly.
    baked.record.bearingX = left - pad;
    baked.record.bearingY = top;
    baked.record.width = width + pad;
    baked.record.height = height + pad;
    baked.fieldWidth = width + 2 * pad;
    baked.fieldHeight = height + 2 * pad;

    // The oversampled coverage placed in a grid covering the padded box.
    const int gridWidth = baked.fieldWidth * big;
    const int gridHeight = baked.fieldHeight * big;
    std::vector<uint8_t> inside(static_cast<size_t>(gridWidth) * gridHeight, 0);
    std::vector<uint8_t> outside(inside.size(), 1);
    const int offsetX = face->glyph->bitmap_left - (left - pad) * big;
    const int offsetY = (top + pad) * big - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const uint8_t coverage = bitmap.buffer[static_cast<ptrdiff_t>(row) * bitmap.pitch + column];
            const int x = offsetX + static_cast<int>(column);
            const int y = offsetY + static_cast<int>(row);
            if (coverage >= 128 && x >= 0 && y >= 0 && x < gridWidth && y < gridHeight) {
                inside[static_cast<size_t>(y) * gridWidth + x] = 1;
                outside[static_cast<size_t>(y) * gridWidth + x] = 0;
            }
        }
    }
    const std::vector<double> toInside = DistanceTo(inside, gridWidth, gridHeight);
    const std::vector<double> toOutside = DistanceTo(outside, gridWidth, gridHeight);
    baked.field.resize(static_cast<size_t>(baked.fieldWidth) * baked.fieldHeight);
    const double reach = static_cast<double>(pad) * big;
    for (int y = 0; y < baked.fieldHeight; ++y) {
        for (int x = 0; x < baked.fieldWidth; ++x) {
            // Sample the oversampled field at the centre of each output pixel.
            const int gx = x * big + big / 2;
            const int gy = y * big + big / 2;
            const size_t at = static_cast<size_t>(gy) * gridWidth + gx;
            const double signedDistance = std::sqrt(toInside[at]) - std::sqrt(toOutside[at]);  // < 0 inside
            const double value = 0.5 - signedDistance / (2.0 * reach);
            baked.field[static_cast<size_t>(y) * baked.fieldWidth + x] =
                static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
        }
    }
    return baked;
}

}  // namespace

bool BakeFont(const std::string& fontPath, std::vector<uint8_t>& ufa, std::string* pError)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *pError = "FreeType cannot start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        *pError = "FreeType cannot read " + fontPath;
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, kFontEmPixels * kOversample);

    std::vector<BakedGlyph> glyphs;
    // The substitute glyph is drawn as an open box, the shape fonts use for a missing character.
    glyphs.push_back(BakeGlyph(face, 26, FT_Get_Char_Index(face, 0x25A1) != 0 ? 0x25A1 : '?'));
    for (int32_t code = 32; code <= 126; ++code) {
        glyphs.push_back(BakeGlyph(face, code, static_cast<FT_ULong>(code)));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Shelf packing in code order, one texel between glyphs.
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t shelf = 0;
    std::vector<std::pair<uint32_t, uint32_t>> places(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const auto w = static_cast<uint32_t>(glyphs[i].fieldWidth);
        const auto h = static_cast<uint32_t>(glyphs[i].fieldHeight);
        if (x + w > kAtlasWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y};
        x += w + 1;
        shelf = std::max(shelf, h);
    }
    uint32_t height = 1;
    while (height < y + shelf) {
        height *= 2;
    }
    std::vector<uint8_t> atlas(static_cast<size_t>(kAtlasWidth) * height, 0);
    std::vector<UI::GlyphRecord> records;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        BakedGlyph& glyph = glyphs[i];
        const auto [gx, gy] = places[i];
        for (int row = 0; row < glyph.fieldHeight; ++row) {
            std::copy_n(glyph.field.begin() + static_cast<ptrdiff_t>(row) * glyph.fieldWidth, glyph.fieldWidth,
                        atlas.begin() + static_cast<ptrdiff_t>((gy + static_cast<uint32_t>(row)) * kAtlasWidth + gx));
        }
        glyph.record.u = static_cast<float>(gx) / static_cast<float>(kAtlasWidth);
        // v counts from the atlas's bottom edge: the toolkit draws the rectangle from 1 - (v + vHeight).
        glyph.record.v = static_cast<float>(height - gy - static_cast<uint32_t>(glyph.fieldHeight)) /
                         static_cast<float>(height);
        glyph.record.uWidth = static_cast<float>(glyph.fieldWidth) / static_cast<float>(kAtlasWidth);
        glyph.record.vHeight = static_cast<float>(glyph.fieldHeight) / static_cast<float>(height);
        records.push_back(glyph.record);
    }
    UI::UfaHeader header;
    header.atlasWidth = kAtlasWidth;
    header.atlasHeight = height;
    header.pixelSize = kFontPixelSize;
    header.padding = kFontPaddingPixels * 64;
    ufa = UI::WriteUfaFile(header, records, atlas);
    return true;
}

}  // namespace Bake
