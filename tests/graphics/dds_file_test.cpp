/*
 * Checks the DDS reader and the format numbering against files built in memory. A DdsSpec
 * describes one file, MakeDds turns it into bytes, and Describe sends those through ParseDDSHeader
 * and then DescribeDDSTexture, so a case can fail in either step. The small builder functions
 * start from a valid 4x4 texture and change only what a case is about. Further tests look at the
 * layout of mips and faces, the size rules of packed formats, reading from disk and the mapping
 * between engine and DXGI numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/dds_file.h"
#include "graphics/graphics_format.h"
#include "support/temp_folder.h"

namespace {

using Graphics::DdsResult;

// Packs four characters with the first in the lowest byte, so Put writes them to the file in
// reading order: "DXT1" becomes 0x31545844. The array reference of size 5 accepts just four
// characters plus the terminator. The casts through uint8_t keep a negative char from filling the
// upper bits.
constexpr uint32_t FourCC(const char (&s)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

// A DDS file assembled field by field, so each test can break exactly one thing.
struct DdsSpec {
    uint32_t flags = 0x1007;  // caps, height, width, pixel format
    uint32_t width = 4;
    uint32_t height = 4;
    // 0 is fine as long as the flags lack 0x800000; with that volume flag set, a depth of 0 is
    // refused.
    uint32_t depth = 0;
    uint32_t mips = 1;
    uint32_t pfFlags = Graphics::kDdsPfRgb;
    uint32_t fourCC = 0;
    uint32_t bitCount = 32;
    // Red, green, blue and alpha, with red in the lowest byte.
    uint32_t masks[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    // 0xFE00 marks a cube map with all six faces: 0x200 for the cube and one bit per face from
    // 0x400 to 0x8000. 0x7E00 lacks the last face.
    uint32_t caps2 = 0;
    // Adds the 20-byte extension. MakeDds then ignores pfFlags and fourCC, and the four fields
    // dxgi, dimension, misc and arraySize reach the file only in this case.
    bool dx10 = false;
    uint32_t dxgi = 28;
    uint32_t dimension = Graphics::kDdsTexture2D;
    uint32_t misc = 0;
    uint32_t arraySize = 1;
    // Bytes after the headers. 64 is exactly one 4x4 image of 4 bytes per pixel, so a larger size
    // or more mips need a larger value here too.
    uint64_t pixelBytes = 64;
    uint32_t headerSize = 124;
    uint32_t magic = Graphics::kDdsMagic;
};

// Writes the value lowest byte first, so 0x1007 becomes 07 10 00 00. It does not grow the vector:
// the four bytes at the position must already exist.
void Put(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

std::vector<uint8_t> MakeDds(const DdsSpec& s)
{
    // 4 bytes of magic and 124 of header make 128; the extension brings it to 148. The positions
    // below count from the start of the file, and words that are not written stay 0.
    const size_t start = s.dx10 ? 148 : 128;
    std::vector<uint8_t> out(start + s.pixelBytes, 0);
    Put(out, 0, s.magic);
    Put(out, 4, s.headerSize);
    Put(out, 8, s.flags);
    Put(out, 12, s.height);
    Put(out, 16, s.width);
    Put(out, 24, s.depth);
    Put(out, 28, s.mips);
    Put(out, 76, 32);
    Put(out, 80, s.dx10 ? Graphics::kDdsPfFourCC : s.pfFlags);
    Put(out, 84, s.dx10 ? FourCC("DX10") : s.fourCC);
    Put(out, 88, s.bitCount);
    for (int i = 0; i < 4; ++i) {
        Put(out, 92 + 4 * static_cast<size_t>(i), s.masks[i]);
    }
    Put(out, 108, 0x1000);
    Put(out, 112, s.caps2);
    if (s.dx10) {
        Put(out, 128, s.dxgi);
        Put(out, 132, s.dimension);
        Put(out, 136, s.misc);
        Put(out, 140, s.arraySize);
    }
    for (size_t i = start; i < out.size(); ++i) {
        // Seven is odd, so 256 neighbouring bytes all differ and shifted or missing pixel data
        // would show when a file is compared.
        out[i] = static_cast<uint8_t>(i * 7);
    }
    return out;
}

// Runs both steps and returns the first failure. If the frame is refused, desc is not touched, so
// a caller that looks at it afterwards needs to pass a fresh one.
DdsResult Describe(const std::vector<uint8_t>& bytes, Graphics::DdsTextureDesc& desc)
{
    Graphics::DdsHeader header;
    uint64_t offset = 0;
    uint64_t pixelBytes = 0;
    const DdsResult frame = Graphics::ParseDDSHeader(bytes, header, offset, pixelBytes);
    if (frame != DdsResult::Ok) {
        return frame;
    }
    return Graphics::DescribeDDSTexture(header, pixelBytes, nullptr, desc);
}

struct Case {
    const char* name;
    DdsSpec spec;
    DdsResult result;
};

// The size stays 4x4, so pixelBytes should be 2 * bitCount for a complete image: 64 at 32 bits, 32
// at 16 bits, 16 at 8 bits.
DdsSpec Legacy(uint32_t pfFlags, uint32_t bitCount, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
               uint64_t pixelBytes)
{
    DdsSpec s;
    s.pfFlags = pfFlags;
    s.bitCount = bitCount;
    s.masks[0] = r;
    s.masks[1] = g;
    s.masks[2] = b;
    s.masks[3] = a;
    s.pixelBytes = pixelBytes;
    return s;
}

// The code may be four letters or a plain number such as 113. The bit count and masks keep their
// RGBA defaults, so a reader that used them despite the code would get the wrong size.
DdsSpec Coded(uint32_t code, uint64_t pixelBytes)
{
    DdsSpec s;
    s.pfFlags = Graphics::kDdsPfFourCC;
    s.fourCC = code;
    s.pixelBytes = pixelBytes;
    return s;
}

// Only the fields given here change; the array size stays 1 and the volume flag stays off, which
// is why a 3-D case has to add it.
DdsSpec Dx10(uint32_t dxgi, uint32_t dimension, uint64_t pixelBytes)
{
    DdsSpec s;
    s.dx10 = true;
    s.dxgi = dxgi;
    s.dimension = dimension;
    s.pixelBytes = pixelBytes;
    return s;
}

// Takes the spec by value, changes the copy and returns it, which lets a table row adjust a single
// field in place.
template <typename F>
DdsSpec With(DdsSpec s, F change)
{
    change(s);
    return s;
}

TEST(DdsFile, ValidationTable)
{
    // The sizes decide between Ok and HandleEof. A 4x4 DXT1 image is one block of 8 bytes, and its
    // 2x2 and 1x1 mips still take a block each, so three mips need 24. A fourth mip is invalid
    // because 4, 2, 1 is the whole chain. A cube needs 6 * 64 = 384 bytes, and a volume 4 deep
    // needs 4 * 64 = 256.
    const Case cases[] = {
        // Frame.
        {"good rgba", DdsSpec{}, DdsResult::Ok},
        {"wrong magic", With(DdsSpec{}, [](DdsSpec& s) { s.magic = 0x20534443; }), DdsResult::Fail},
        {"header size 123", With(DdsSpec{}, [](DdsSpec& s) { s.headerSize = 123; }), DdsResult::Fail},
        // Legacy formats, one per family, good and with the data one byte short.
        {"bgra", Legacy(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 64), DdsResult::Ok},
        {"bgra short", Legacy(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 63), DdsResult::HandleEof},
        {"b5g6r5", Legacy(0x40, 16, 0xF800, 0x7E0, 0x1F, 0, 32), DdsResult::Ok},
        {"rgb 24 unknown", Legacy(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, 48), DdsResult::NotSupported},
        {"luminance 8", Legacy(0x20000, 8, 0xFF, 0, 0, 0, 16), DdsResult::Ok},
        {"luminance 8 short", Legacy(0x20000, 8, 0xFF, 0, 0, 0, 15), DdsResult::HandleEof},
        {"luminance alpha", Legacy(0x20000, 16, 0xFF, 0, 0, 0xFF00, 32), DdsResult::Ok},
        {"alpha 8", Legacy(0x2, 8, 0, 0, 0, 0xFF, 16), DdsResult::Ok},
        {"bump 16", Legacy(0x80000, 16, 0xFF, 0xFF00, 0, 0, 32), DdsResult::Ok},
        {"dxt1", Coded(FourCC("DXT1"), 8), DdsResult::Ok},
        {"dxt1 short", Coded(FourCC("DXT1"), 7), DdsResult::HandleEof},
        {"dxt5", Coded(FourCC("DXT5"), 16), DdsResult::Ok},
        {"bc5s", Coded(FourCC("BC5S"), 16), DdsResult::Ok},
        {"rgbg", Coded(FourCC("RGBG"), 32), DdsResult::Ok},
        {"code 113 half floats", Coded(113, 128), DdsResult::Ok},
        {"code 116 floats short", Coded(116, 255), DdsResult::HandleEof},
        {"unknown code", Coded(FourCC("ABCD"), 64), DdsResult::NotSupported},
        // Cube maps.
        {"legacy cube all faces", With(DdsSpec{}, [](DdsSpec& s) { s.caps2 = 0xFE00; s.pixelBytes = 384; }),
         DdsResult::Ok},
        {"legacy cube five faces", With(DdsSpec{}, [](DdsSpec& s) { s.caps2 = 0x7E00; s.pixelBytes = 384; }),
         DdsResult::NotSupported},
        {"legacy cube missing a face's data", With(DdsSpec{}, [](DdsSpec& s) { s.caps2 = 0xFE00; s.pixelBytes = 320; }),
         DdsResult::HandleEof},
        // Volumes.
        {"legacy volume", With(DdsSpec{}, [](DdsSpec& s) { s.flags |= 0x800000; s.depth = 4; s.pixelBytes = 256; }),
         DdsResult::Ok},
        {"legacy volume of depth 0", With(DdsSpec{}, [](DdsSpec& s) { s.flags |= 0x800000; s.depth = 0; }),
         DdsResult::InvalidArg},
        {"volume 2049 deep",
         With(DdsSpec{}, [](DdsSpec& s) { s.flags |= 0x800000; s.depth = 2049; s.pixelBytes = 2049 * 64; }),
         DdsResult::NotSupported},
        // Mips and limits.
        {"dxt1 4x4 three mips", With(Coded(FourCC("DXT1"), 24), [](DdsSpec& s) { s.mips = 3; }), DdsResult::Ok},
        {"dxt1 4x4 three mips short", With(Coded(FourCC("DXT1"), 23), [](DdsSpec& s) { s.mips = 3; }),
         DdsResult::HandleEof},
        {"more mips than the size allows", With(DdsSpec{}, [](DdsSpec& s) { s.mips = 4; s.pixelBytes = 128; }),
         DdsResult::InvalidArg},
        {"16 mips", With(DdsSpec{}, [](DdsSpec& s) { s.mips = 16; }), DdsResult::NotSupported},
        {"16385 wide", With(DdsSpec{}, [](DdsSpec& s) { s.width = 16385; s.height = 1; }), DdsResult::NotSupported},
        {"zero wide", With(DdsSpec{}, [](DdsSpec& s) { s.width = 0; }), DdsResult::InvalidArg},
        {"huge claims, tiny data", With(DdsSpec{}, [](DdsSpec& s) { s.width = 16384; s.height = 16384; }),
         DdsResult::HandleEof},
        // DX10 extension.
        {"dx10 rgba float", Dx10(2, Graphics::kDdsTexture2D, 256), DdsResult::Ok},
        {"dx10 bc7", Dx10(98, Graphics::kDdsTexture2D, 16), DdsResult::Ok},
        {"dx10 bc7 short", Dx10(98, Graphics::kDdsTexture2D, 15), DdsResult::HandleEof},
        {"dx10 array size 0", With(Dx10(28, Graphics::kDdsTexture2D, 64), [](DdsSpec& s) { s.arraySize = 0; }),
         DdsResult::InvalidData},
        {"dx10 palette P8", Dx10(113, Graphics::kDdsTexture2D, 16), DdsResult::NotSupported},
        {"dx10 format without a size", Dx10(120, Graphics::kDdsTexture2D, 64), DdsResult::NotSupported},
        {"dx10 format beyond DXGI", Dx10(0xFFFF, Graphics::kDdsTexture2D, 64), DdsResult::NotSupported},
        {"dx10 unknown dimension", Dx10(28, 5, 64), DdsResult::NotSupported},
        {"dx10 1-D with height 4", Dx10(28, Graphics::kDdsTexture1D, 64), DdsResult::InvalidData},
        {"dx10 1-D", With(Dx10(28, Graphics::kDdsTexture1D, 16), [](DdsSpec& s) { s.height = 1; }), DdsResult::Ok},
        {"dx10 cube", With(Dx10(28, Graphics::kDdsTexture2D, 384), [](DdsSpec& s) { s.misc = 4; }), DdsResult::Ok},
        {"dx10 cube array short", With(Dx10(28, Graphics::kDdsTexture2D, 384), [](DdsSpec& s) {
             // The array size counts whole cubes, so two of them need 2 * 384 = 768 bytes and the
             // 384 supplied are too few.
             s.misc = 4;
             s.arraySize = 2;
         }),
         DdsResult::HandleEof},
        {"dx10 2049 layers", With(Dx10(28, Graphics::kDdsTexture2D, 64), [](DdsSpec& s) { s.arraySize = 2049; }),
         DdsResult::NotSupported},
        {"dx10 volume without the volume flag", Dx10(28, Graphics::kDdsTexture3D, 64), DdsResult::InvalidData},
        {"dx10 volume array", With(Dx10(28, Graphics::kDdsTexture3D, 64), [](DdsSpec& s) {
             // The flag and the depth make this a proper volume, unlike the row before it, so the
             // array size of 2 is the only reason left to refuse it.
             s.flags |= 0x800000;
             s.depth = 1;
             s.arraySize = 2;
         }),
         DdsResult::NotSupported},
        {"dx10 depth with stencil", Dx10(45, Graphics::kDdsTexture2D, 64), DdsResult::NotSupported},
        {"dx10 depth without stencil", Dx10(40, Graphics::kDdsTexture2D, 64), DdsResult::Ok},
        {"dx10 NV12 two planes", With(Dx10(103, Graphics::kDdsTexture2D, 48), [](DdsSpec& s) { s.width = 4; }),
         DdsResult::Ok},
        {"dx10 too many subresources", With(Dx10(103, Graphics::kDdsTexture2D, 64), [](DdsSpec& s) {
             // Width, mips and layers are each within what the other rows accept, 16384 being good
             // for exactly 15 mips. Only the product is too large: 15 * 2048 = 30720, doubled to
             // 61440 by the two planes of NV12.
             s.width = 16384;
             s.height = 16;
             s.mips = 15;
             s.arraySize = 2048;
         }),
         DdsResult::InvalidArg},
    };
    for (const Case& c : cases) {
        // Constructed anew for each case, so subresources from an earlier good file cannot make
        // the check for an empty list fail.
        Graphics::DdsTextureDesc desc;
        const DdsResult result = Describe(MakeDds(c.spec), desc);
        EXPECT_EQ(result, c.result) << c.name << ": " << Graphics::DdsResultName(result);
        if (result != DdsResult::Ok) {
            EXPECT_TRUE(desc.subresources.empty()) << c.name;
        }
    }
}

TEST(DdsFile, ShortFilesAndTheDx10FrameAreRefused)
{
    std::vector<uint8_t> bytes = MakeDds(DdsSpec{});
    // One byte less than the magic and header need.
    bytes.resize(127);
    Graphics::DdsHeader header;
    uint64_t offset = 0;
    uint64_t pixelBytes = 0;
    EXPECT_EQ(Graphics::ParseDDSHeader(bytes, header, offset, pixelBytes), DdsResult::Fail);
    // A DX10 code with no room for the extension.
    DdsSpec dx10 = Dx10(28, Graphics::kDdsTexture2D, 0);
    bytes = MakeDds(dx10);
    // Leaves 12 of the 20 extension bytes. The plain header is complete, so the refusal has to
    // come from noticing the DX10 code.
    bytes.resize(140);
    EXPECT_EQ(Graphics::ParseDDSHeader(bytes, header, offset, pixelBytes), DdsResult::Fail);
    bytes = MakeDds(dx10);
    // A complete frame without any pixels is accepted here: whether the data suffices for the
    // texture is judged in DescribeDDSTexture.
    ASSERT_EQ(Graphics::ParseDDSHeader(bytes, header, offset, pixelBytes), DdsResult::Ok);
    EXPECT_EQ(offset, 148u);
    EXPECT_EQ(pixelBytes, 0u);
}

TEST(DdsFile, LayoutOfMipsCubesAndPackedFormats)
{
    Graphics::DdsTextureDesc desc;
    DdsSpec dxt1 = Coded(FourCC("DXT1"), 24);
    dxt1.mips = 3;
    ASSERT_EQ(Describe(MakeDds(dxt1), desc), DdsResult::Ok);
    ASSERT_EQ(desc.subresources.size(), 3u);
    // Every mip is one block of 8 bytes, whatever its size in pixels, so the offsets are 0, 8 and
    // 16.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(desc.subresources[i].slicePitch, 8u);
        EXPECT_EQ(desc.subresources[i].rowPitch, 8u);
        EXPECT_EQ(desc.subresources[i].offset, 8u * i);
    }
    EXPECT_EQ(desc.format, 71u);

    DdsSpec cube;
    cube.caps2 = 0xFE00;
    cube.width = 8;
    cube.height = 8;
    cube.mips = 2;
    // Each face has an 8x8 image of 256 bytes and a 4x4 mip of 64.
    cube.pixelBytes = 6 * (256 + 64);
    ASSERT_EQ(Describe(MakeDds(cube), desc), DdsResult::Ok);
    EXPECT_TRUE(desc.cube);
    EXPECT_EQ(desc.arraySize, 6u);
    ASSERT_EQ(desc.subresources.size(), 12u);
    // All mips of one face come before the next face. Entry 1 is the small mip of the first face
    // at 256, and entry 2 the large image of the second face at 256 + 64 = 320.
    EXPECT_EQ(desc.subresources[1].offset, 256u);
    EXPECT_EQ(desc.subresources[1].rowPitch, 16u);
    EXPECT_EQ(desc.subresources[2].offset, 320u);

    // Surface rules per family.
    struct Surface {
        uint32_t dxgi;
        uint32_t width;
        uint32_t height;
        uint64_t rowBytes;
        uint64_t rows;
        uint64_t bytes;
    };
    // The sizes are odd on purpose where a format groups pixels, so that rounding down would show.
    // For NV11, a width of 5 is rounded up to 8 bytes and the 3 rows are doubled to 6, which gives
    // 48.
    const Surface surfaces[] = {
        {71, 1, 1, 8, 1, 8},          // BC1: at least one block
        {98, 9, 5, 48, 2, 96},        // BC7: 3 × 2 blocks of 16
        {68, 5, 2, 12, 2, 24},        // R8G8_B8G8: pairs of 4 bytes
        {108, 3, 1, 16, 1, 16},       // Y210: pairs of 8 bytes
        {103, 4, 4, 4, 6, 24},        // NV12: one and a half rows
        {104, 4, 4, 8, 6, 48},        // P010
        {110, 5, 3, 8, 6, 48},        // NV11
        {2, 3, 2, 48, 2, 96},         // 128 bits
        {66, 9, 1, 2, 1, 2},          // R1: 9 bits in 2 bytes
    };
    for (const Surface& s : surfaces) {
        Graphics::DdsSurfaceInfo info;
        ASSERT_TRUE(Graphics::GetDdsSurfaceInfo(s.width, s.height, s.dxgi, info)) << s.dxgi;
        EXPECT_EQ(info.rowBytes, s.rowBytes) << s.dxgi;
        EXPECT_EQ(info.rows, s.rows) << s.dxgi;
        EXPECT_EQ(info.bytes, s.bytes) << s.dxgi;
    }
    Graphics::DdsSurfaceInfo huge;
    // At 16 bytes per pixel one row alone is 68719476720 bytes, more than 32 bits can hold. Such a
    // surface must be refused, not returned with a truncated size.
    EXPECT_FALSE(Graphics::GetDdsSurfaceInfo(0xFFFFFFFFu, 16384, 2, huge));
}

TEST(DdsFile, ReadsFilesFromDiskAndRefusesMissingOrShortOnes)
{
    TestSupport::CTempFolder folder;
    const std::string good = (folder.Path() / "good.dds").string();
    const std::vector<uint8_t> bytes = MakeDds(DdsSpec{});
    {
        // The block closes the stream, which writes out its buffer, before the file is read back.
        std::ofstream out(good, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> data;
    Graphics::DdsHeader header;
    uint64_t offset = 0;
    uint64_t pixelBytes = 0;
    ASSERT_EQ(Graphics::ReadDDSFile(good, data, header, offset, pixelBytes), DdsResult::Ok);
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(header.width, 4u);
    EXPECT_EQ(pixelBytes, 64u);

    const std::string shortFile = (folder.Path() / "short.dds").string();
    {
        std::ofstream out(shortFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), 127);
    }
    EXPECT_EQ(Graphics::ReadDDSFile(shortFile, data, header, offset, pixelBytes), DdsResult::Fail);
    // data still held the 192 bytes of the good file before this call, so an empty vector shows
    // that a failed read clears it.
    EXPECT_TRUE(data.empty());
    // A file that cannot be opened gives FileError, distinct from the Fail of a file whose content
    // is too short.
    EXPECT_EQ(Graphics::ReadDDSFile((folder.Path() / "missing.dds").string(), data, header, offset, pixelBytes),
              DdsResult::FileError);
}

TEST(GraphicsFormat, DxgiNumberingBothWays)
{
    struct Numbering {
        uint32_t engine;
        uint32_t dxgi;
    };
    // Up to 115 the two numberings agree. 116 to 118 stand for DXGI 130 to 132, a shift of 14, and
    // 119 stands for 0xFFFFFFFF. Numbers from 120 on have no counterpart and give 0.
    const Numbering cases[] = {{0, 0}, {1, 1}, {28, 28}, {115, 115}, {116, 130}, {117, 131}, {118, 132},
                          {119, 0xFFFFFFFFu}, {120, 0}, {0xFFFFFFFFu, 0}};
    for (const Numbering& c : cases) {
        EXPECT_EQ(Graphics::ToDXGIFormat(c.engine), c.dxgi) << c.engine;
    }
    // The DXGI numbers in the gap have no engine format. Passing them through unchanged would
    // confuse 116 to 119 with the engine's own numbers.
    for (uint32_t dxgi = 116; dxgi <= 129; ++dxgi) {
        EXPECT_EQ(Graphics::FromDXGIFormat(dxgi), 0u) << dxgi;
    }
    EXPECT_EQ(Graphics::FromDXGIFormat(130), 116u);
    EXPECT_EQ(Graphics::FromDXGIFormat(132), 118u);
    EXPECT_EQ(Graphics::FromDXGIFormat(0xFFFFFFFFu), 119u);
    EXPECT_EQ(Graphics::FromDXGIFormat(133), 0u);
    // The way there and back must return the same number for every format from 1 to 119, which
    // also means that no two of them share a DXGI number.
    for (uint32_t format = 1; format <= 119; ++format) {
        EXPECT_EQ(Graphics::FromDXGIFormat(Graphics::ToDXGIFormat(format)), format);
    }
}

}  // namespace
