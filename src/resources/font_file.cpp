/*
 * Converts font files between bytes and memory: a header opening with a byte-order marker,
 * fixed-size glyph records, then an atlas of one byte per pixel. The reader checks the sizes
 * against the input before it fills slots and font-wide maxima, and the path overload only loads
 * the bytes for it. The writer emits one byte order, while the reader takes both.
 */
#include "resources/font_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace UI {

namespace {

// Builds the value from single bytes, so neither alignment nor the machine's own order matters;
// the one-byte marker puts every later word at an odd offset. Bytes 00 00 01 00 give 65536 as they
// stand and 256 when swapped.
uint32_t ReadU32(const uint8_t* bytes, bool swapped)
{
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return swapped ? __builtin_bswap32(value) : value;
}

void WriteU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Returns false so that a caller can report and leave in one statement; a null pError drops the
// reason.
bool Fail(std::string* pError, const char* reason)
{
    if (pError != nullptr) {
        *pError = reason;
    }
    return false;
}

}  // namespace

bool ReadUfaFile(std::span<const uint8_t> bytes, FontFileContents& contents, std::string* pError)
{
    // Cleared first, so a failed read leaves empty contents and not those of an earlier font.
    contents = FontFileContents{};
    if (bytes.size() < kUfaHeaderSize) {
        return Fail(pError, "the font file is shorter than its header");
    }
    UfaHeader header;
    header.byteOrder = bytes[0];
    const bool swapped = header.byteOrder != 1;
    header.atlasWidth = ReadU32(&bytes[1], swapped);
    header.atlasHeight = ReadU32(&bytes[5], swapped);
    header.reserved = ReadU32(&bytes[9], swapped);
    header.pixelSize = ReadU32(&bytes[13], swapped);
    header.padding = ReadU32(&bytes[17], swapped);
    header.glyphCount = ReadU32(&bytes[21], swapped);

    if (header.atlasWidth > kMaxAtlasSide || header.atlasHeight > kMaxAtlasSide) {
        return Fail(pError, "the font atlas is larger than any texture can be");
    }
    // Every count is checked against the bytes that follow before anything is read or allocated.
    const uint64_t glyphBytes = static_cast<uint64_t>(header.glyphCount) * kGlyphRecordSize;
    const uint64_t atlasBytes = static_cast<uint64_t>(header.atlasWidth) * header.atlasHeight;
    if (glyphBytes + atlasBytes != bytes.size() - kUfaHeaderSize) {
        return Fail(pError, "the font file's size does not match its glyph count and atlas size");
    }
    contents.header = header;

    const uint8_t* record = bytes.data() + kUfaHeaderSize;
    for (uint32_t i = 0; i < header.glyphCount; ++i, record += kGlyphRecordSize) {
        uint32_t words[13];
        for (int w = 0; w < 13; ++w) {
            words[w] = ReadU32(record + 4 * w, swapped);
        }
        GlyphRecord glyph;
        glyph.code = static_cast<int32_t>(words[0]);
        glyph.u = std::bit_cast<float>(words[1]);
        glyph.v = std::bit_cast<float>(words[2]);
        glyph.uWidth = std::bit_cast<float>(words[3]);
        glyph.vHeight = std::bit_cast<float>(words[4]);
        glyph.width = static_cast<int32_t>(words[5]);
        glyph.height = static_cast<int32_t>(words[6]);
        glyph.advance = static_cast<int32_t>(words[7]);
        glyph.bearingX = static_cast<int32_t>(words[8]);
        glyph.bearingY = static_cast<int32_t>(words[9]);
        glyph.reserved[0] = words[10];
        glyph.reserved[1] = words[11];
        glyph.reserved[2] = words[12];

        const int slot = SlotOfCode(glyph.code);
        // A code without a slot is not stored but still counts in the maxima below. If two records
        // share a slot, the later one stays.
        if (slot >= 0) {
            contents.slots[static_cast<size_t>(slot)] = glyph;
        }
        // Wide arithmetic: forged metrics must not overflow on their way into the maxima.
        const int64_t descent = static_cast<int64_t>(glyph.height) - glyph.bearingY;
        const int64_t ascent = static_cast<int64_t>(header.padding / 64) + glyph.bearingY;
        contents.metrics.maxDescent = static_cast<int32_t>(std::clamp<int64_t>(
            std::max<int64_t>(contents.metrics.maxDescent, descent), INT32_MIN, INT32_MAX));
        contents.metrics.maxAscent = static_cast<int32_t>(std::clamp<int64_t>(
            std::max<int64_t>(contents.metrics.maxAscent, ascent), INT32_MIN, INT32_MAX));
        // A NaN width leaves the maximum as it was, because std::max keeps its first argument when
        // the comparison is false.
        contents.maxUWidth = std::max(contents.maxUWidth, glyph.uWidth);
        contents.maxVHeight = std::max(contents.maxVHeight, glyph.vHeight);
    }
    // The loop has moved record past the last glyph, to the atlas's first byte; the size check
    // makes atlasBytes exactly what remains.
    contents.atlas.assign(record, record + atlasBytes);
    return true;
}

bool ReadUfaFile(const char* path, FontFileContents& contents, std::string* pError)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Clears the contents here too, so a missing file and a malformed one leave the same
        // state.
        contents = FontFileContents{};
        return Fail(pError, "the font file cannot be opened");
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ReadUfaFile(std::span<const uint8_t>(bytes), contents, pError);
}

// Takes the count from the span and writes marker 1, ignoring the header's own count and byte
// order. The atlas must hold width times height bytes, or ReadUfaFile will refuse the result.
std::vector<uint8_t> WriteUfaFile(const UfaHeader& header, std::span<const GlyphRecord> glyphs,
                                  std::span<const uint8_t> atlas)
{
    std::vector<uint8_t> out;
    out.reserve(kUfaHeaderSize + glyphs.size() * kGlyphRecordSize + atlas.size());
    out.push_back(1);
    WriteU32(out, header.atlasWidth);
    WriteU32(out, header.atlasHeight);
    WriteU32(out, header.reserved);
    WriteU32(out, header.pixelSize);
    WriteU32(out, header.padding);
    WriteU32(out, static_cast<uint32_t>(glyphs.size()));
    for (const GlyphRecord& glyph : glyphs) {
        // The order must mirror the words the reader takes from 0 to 12. Floats travel as their
        // bit patterns, so a round trip returns them exactly.
        WriteU32(out, static_cast<uint32_t>(glyph.code));
        WriteU32(out, std::bit_cast<uint32_t>(glyph.u));
        WriteU32(out, std::bit_cast<uint32_t>(glyph.v));
        WriteU32(out, std::bit_cast<uint32_t>(glyph.uWidth));
        WriteU32(out, std::bit_cast<uint32_t>(glyph.vHeight));
        WriteU32(out, static_cast<uint32_t>(glyph.width));
        WriteU32(out, static_cast<uint32_t>(glyph.height));
        WriteU32(out, static_cast<uint32_t>(glyph.advance));
        WriteU32(out, static_cast<uint32_t>(glyph.bearingX));
        WriteU32(out, static_cast<uint32_t>(glyph.bearingY));
        for (uint32_t word : glyph.reserved) {
            WriteU32(out, word);
        }
    }
    out.insert(out.end(), atlas.begin(), atlas.end());
    return out;
}

}  // namespace UI
