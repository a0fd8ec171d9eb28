#pragma once
// The ".ufa" font file: a 25-byte header, 52-byte glyph records and an 8-bit atlas, packed little-endian (or with
// every 32-bit field reversed when the header's byte-order flag is not 1). This is the checked reader under the
// toolkit's font loader: it returns the glyph slots, maxima, header and atlas, or refuses the file with a reason.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace UI {

struct UfaHeader {
    uint8_t byteOrder = 1;
    uint32_t atlasWidth = 0;
    uint32_t atlasHeight = 0;
    uint32_t reserved = 0;
    uint32_t pixelSize = 0;
    uint32_t padding = 0;  // in 1/64 pixel
    uint32_t glyphCount = 0;
};
inline constexpr size_t kUfaHeaderSize = 25;

struct GlyphRecord {
    int32_t code = -1;  // -1: an empty slot
    float u = 0.0f;
    float v = 0.0f;
    float uWidth = 0.0f;
    float vHeight = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    int32_t advance = 0;
    int32_t bearingX = 0;
    int32_t bearingY = 0;
    uint32_t reserved[3] = {0, 0, 0};
};
static_assert(sizeof(GlyphRecord) == 52);
inline constexpr size_t kGlyphRecordSize = 52;

struct FontMetrics {
    int32_t maxAscent = 0;
    int32_t maxDescent = 0;
};

inline constexpr int32_t kSubstituteGlyphCode = 26;
inline constexpr int32_t kFirstGlyphCode = 32;
inline constexpr int32_t kLastGlyphCode = 126;
inline constexpr size_t kGlyphSlotCount = 96;
// Far above any atlas the game draws with, and the largest 2-D texture the renderer accepts.
inline constexpr uint32_t kMaxAtlasSide = 16384;

// Slot 0 holds the substitute glyph (code 26), slot c - 31 the code c for 32 to 126; any other code has no slot.
constexpr int SlotOfCode(int32_t code)
{
    if (code == kSubstituteGlyphCode) {
        return 0;
    }
    if (code >= kFirstGlyphCode && code <= kLastGlyphCode) {
        return code - 31;
    }
    return -1;
}

struct FontFileContents {
    UfaHeader header;
    std::array<GlyphRecord, kGlyphSlotCount> slots;
    float maxUWidth = 0.0f;
    float maxVHeight = 0.0f;
    FontMetrics metrics;
    std::vector<uint8_t> atlas;
};

// Parses a whole file. False with the reason when the file is shorter than its header announces, its counts
// disagree with its size, or its atlas is larger than any texture could be. Records whose code has no slot still
// count toward the maxima.
bool ReadUfaFile(std::span<const uint8_t> bytes, FontFileContents& contents, std::string* pError);
bool ReadUfaFile(const char* path, FontFileContents& contents, std::string* pError);

// The encoder the asset baker uses; the header's counts are taken from the arguments. Byte order 1.
std::vector<uint8_t> WriteUfaFile(const UfaHeader& header, std::span<const GlyphRecord> glyphs,
                                  std::span<const uint8_t> atlas);

}  // namespace UI
