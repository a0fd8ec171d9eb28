/*
 * Turns the bytes of a DDS file into a checked table of subresources. ReadDDSFile loads the file
 * and passes it to ParseDDSHeader, which decodes the header and finds where the pixel data begins.
 * DescribeDDSTexture then takes that header and byte count through checks of dimension, limits,
 * planes and counts, and LayOut walks the pixel data with the sizes GetDdsSurfaceInfo computes.
 * Failures travel as DdsResult, the first one found being the one returned. Nothing is kept
 * between calls.
 */
#include "graphics/dds_file.h"

#include <algorithm>
#include <cstdio>

#include "graphics/graphics_format.h"

namespace Graphics {

namespace {

// Exclusive bound, used for the file size as well as for the pitch and slice size of a surface.
constexpr uint64_t kFourGiB = 0x100000000ull;
// The full chain of the largest 2D side: 16384 is 2 to the 14th, which gives 15 levels down to 1.
constexpr uint32_t kMaxMips = 15;
constexpr uint32_t kMaxArraySize = 2048;
constexpr uint32_t kMax1D2DSize = 16384;
constexpr uint32_t kMax3DSize = 2048;
// Equals a full array with a full chain on one plane: 2048 layers times 15 mips.
constexpr uint64_t kMaxSubresources = 30720;

// Puts the first character in the lowest byte, the order in which ReadU32 decodes the field. The
// step through uint8_t keeps a negative char from spreading its sign into the upper bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Does no bounds check: the caller must know that at + 3 lies inside the data. Building the value
// from bytes makes it independent of alignment and of the host's byte order.
uint32_t ReadU32(const std::vector<uint8_t>& data, size_t at)
{
    return static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
           (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
}

bool MasksAre(const DdsPixelFormat& pf, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return pf.masks[0] == r && pf.masks[1] == g && pf.masks[2] == b && pf.masks[3] == a;
}

// Writes blockBytes only when it returns true. The ranges include the typeless and sRGB variants,
// so BC1 and BC4 take 8 bytes per 4 by 4 block and the other BC formats 16.
bool IsBlockCompressed(uint32_t dxgi, uint64_t& blockBytes)
{
    if ((dxgi >= 70 && dxgi <= 72) || (dxgi >= 79 && dxgi <= 81)) {
        blockBytes = 8;
        return true;
    }
    if ((dxgi >= 73 && dxgi <= 78) || (dxgi >= 82 && dxgi <= 84) || (dxgi >= 94 && dxgi <= 99)) {
        blockBytes = 16;
        return true;
    }
    return false;
}

// Highest mip count a texture of these sizes can have.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
    // The largest side decides, as the smaller ones stay at 1 once they get there: 256 by 64 gives
    // 9 levels, and 5 goes 5, 2, 1 for 3.
    uint32_t largest = std::max({width, height, depth});
    uint32_t count = 1;
    while (largest > 1) {
        largest >>= 1;
        ++count;
    }
    return count;
}

// Settles format, dimension, layer count and cube flag, and overwrites the height or depth copied
// from the header where the dimension fixes them. With the DX10 extension the format comes from
// there and the legacy pixel format is ignored.
DdsResult CheckDimensions(const DdsHeader& header, DdsTextureDesc& desc)
{
    if (header.hasDx10) {
        if (header.arraySize == 0) {
            return DdsResult::InvalidData;
        }
        const uint32_t format = header.dxgiFormat;
        if ((format >= 111 && format <= 114) || BitsPerPixel(format) == 0) {
            return DdsResult::NotSupported;  // AI44, IA44, P8, A8P8 and formats without a size
        }
        desc.format = format;
        desc.arraySize = header.arraySize;
        switch (header.dimension) {
        case kDdsTexture1D:
            // A height counts against a 1D texture only if the header flags it as present;
            // otherwise the field is ignored and replaced by 1.
            if ((header.flags & kDdsHeaderHeight) != 0 && header.height != 1) {
                return DdsResult::InvalidData;
            }
            desc.height = 1;
            desc.depth = 1;
            break;
        case kDdsTexture2D:
            // The array size counts cubes here, so 2 becomes 12 layers. In 32 bits a count of
            // 0x2AAAAAAB times 6 would wrap to 2 and slip under the limit, hence the 64-bit
            // product.
            if ((header.miscFlags & kDdsDx10MiscCube) != 0) {
                // Six faces per cube; the product cannot pass the array limit checked below without being caught.
                desc.arraySize = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{header.arraySize} * 6, 0xFFFFFFFFu));
                desc.cube = true;
            }
            desc.depth = 1;
            break;
        case kDdsTexture3D:
            // The depth field is used only if the volume flag vouches for it, even when the
            // extension already says 3D.
            if ((header.flags & kDdsHeaderVolume) == 0) {
                return DdsResult::InvalidData;
            }
            if (header.arraySize > 1) {
                return DdsResult::NotSupported;
            }
            break;
        default:
            return DdsResult::NotSupported;
        }
        desc.dimension = header.dimension;
        return DdsResult::Ok;
    }
    desc.format = LegacyDdsFormat(header.pixelFormat);
    if (desc.format == 0) {
        return DdsResult::NotSupported;
    }
    // Tested before the cube caps, so a header with both is taken as a volume.
    if ((header.flags & kDdsHeaderVolume) != 0) {
        desc.dimension = kDdsTexture3D;
        desc.arraySize = 1;
        return DdsResult::Ok;
    }
    if ((header.caps2 & kDdsCaps2Cubemap) != 0) {
        // The mask holds the cube bit and the six face bits, so a single missing face fails the
        // comparison.
        if ((header.caps2 & kDdsCaps2AllFaces) != kDdsCaps2AllFaces) {
            return DdsResult::NotSupported;  // a cube map must hold all six faces
        }
        desc.arraySize = 6;
        desc.cube = true;
    }
    // Whatever depth the header carried is dropped; a 0 left there would otherwise fail the size
    // check in DescribeDDSTexture.
    desc.depth = 1;
    desc.dimension = kDdsTexture2D;
    return DdsResult::Ok;
}

// The limits themselves are allowed. CheckDimensions lets only three dimensions through, so the
// default case is the 3D one, and a 1D height is already 1.
DdsResult CheckLimits(const DdsTextureDesc& desc)
{
    switch (desc.dimension) {
    case kDdsTexture1D:
        if (desc.arraySize > kMaxArraySize || desc.width > kMax1D2DSize) {
            return DdsResult::NotSupported;
        }
        break;
    case kDdsTexture2D:
        if (desc.arraySize > kMaxArraySize || desc.width > kMax1D2DSize || desc.height > kMax1D2DSize) {
            return DdsResult::NotSupported;
        }
        break;
    default:
        if (desc.width > kMax3DSize || desc.height > kMax3DSize || desc.depth > kMax3DSize) {
            return DdsResult::NotSupported;
        }
        break;
    }
    return DdsResult::Ok;
}

// Appends subresources in file order, mips innermost, with a running offset from the start of the
// pixel data, not of the file. An 8 by 8 BC1 texture with 4 mips takes 32, 8, 8 and 8 bytes, at
// offsets 0, 32, 40 and 48.
DdsResult LayOut(DdsTextureDesc& desc, uint64_t pixelBytes)
{
    const uint32_t layers = desc.dimension == kDdsTexture3D ? 1 : desc.arraySize;
    uint64_t offset = 0;
    for (uint32_t plane = 0; plane < desc.planes; ++plane) {
        for (uint32_t layer = 0; layer < layers; ++layer) {
            uint32_t w = desc.width;
            uint32_t h = desc.height;
            uint32_t d = desc.depth;
            for (uint32_t mip = 0; mip < desc.mipCount; ++mip) {
                DdsSurfaceInfo info;
                if (!GetDdsSurfaceInfo(w, h, desc.format, info)) {
                    return DdsResult::ArithmeticOverflow;
                }
                DdsSubresource sub;
                sub.offset = offset;
                sub.rowPitch = info.rowBytes;
                sub.slicePitch = info.bytes;
                sub.width = w;
                sub.height = h;
                sub.depth = d;
                sub.rows = static_cast<uint32_t>(info.rows);
                desc.subresources.push_back(sub);
                // A volume mip stores all its depth slices in a row. The end is tested after each
                // step, so the subresource that runs over is already in the list;
                // DescribeDDSTexture clears it. Bytes left over after the last mip are accepted.
                offset += info.bytes * d;
                if (offset > pixelBytes) {
                    return DdsResult::HandleEof;
                }
                // Sides halve rounding down but stop at 1, so a 5 by 1 mip is followed by 2 by 1
                // and 1 by 1.
                w = std::max(w / 2, 1u);
                h = std::max(h / 2, 1u);
                d = std::max(d / 2, 1u);
            }
        }
    }
    return desc.subresources.empty() ? DdsResult::Fail : DdsResult::Ok;
}

}  // namespace

// Returns string literals, so the caller frees nothing; a value outside the enum gives "unknown".
const char* DdsResultName(DdsResult result)
{
    switch (result) {
    case DdsResult::Ok: return "ok";
    case DdsResult::Fail: return "not a DDS file";
    case DdsResult::Pointer: return "missing output";
    case DdsResult::OutOfMemory: return "out of memory";
    case DdsResult::FileError: return "file error";
    case DdsResult::InvalidArg: return "invalid argument";
    case DdsResult::InvalidData: return "invalid data";
    case DdsResult::NotSupported: return "not supported";
    case DdsResult::ArithmeticOverflow: return "size overflow";
    case DdsResult::HandleEof: return "data ends early";
    }
    return "unknown";
}

// Fills out even when it returns false. 64-bit operands matter at the largest sizes: 16384 by
// 16384 texels of 16 bytes make exactly 4 GiB, which would wrap to 0 in 32 bits and is refused
// here.
bool GetDdsSurfaceInfo(uint32_t width, uint32_t height, uint32_t dxgi, DdsSurfaceInfo& out)
{
    uint64_t blockBytes = 0;
    const uint64_t w = width;
    const uint64_t h = height;
    if (IsBlockCompressed(dxgi, blockBytes)) {
        // Partial blocks are stored whole: a width of 5 takes 2 blocks, and mips of 2 or 1 still
        // take one.
        const uint64_t blocksWide = std::max<uint64_t>(1, (w + 3) / 4);
        const uint64_t blocksHigh = std::max<uint64_t>(1, (h + 3) / 4);
        out.rowBytes = blocksWide * blockBytes;
        out.rows = blocksHigh;
        out.bytes = out.rowBytes * blocksHigh;
    } else if (dxgi == 68 || dxgi == 69 || dxgi == 107 || dxgi == 108 || dxgi == 109) {
        // Two pixels share one packed pair: 4 bytes (R8G8_B8G8, G8R8_G8B8, YUY2) or 8 (Y210, Y216).
        const uint64_t pairBytes = (dxgi == 108 || dxgi == 109) ? 8 : 4;
        out.rowBytes = ((w + 1) >> 1) * pairBytes;
        out.rows = h;
        out.bytes = out.rowBytes * h;
    } else if (dxgi == 110) {
        // NV11: a row of width rounded up to 4, two rows per row.
        out.rowBytes = ((w + 3) >> 2) * 4;
        out.rows = h * 2;
        out.bytes = out.rowBytes * out.rows;
    } else if (dxgi == 103 || dxgi == 106 || dxgi == 130 || dxgi == 104 || dxgi == 105) {
        // NV12, 420_OPAQUE, P208 (2 bytes per pair) and P010, P016 (4): one and a half rows per row.
        const uint64_t pairBytes = (dxgi == 104 || dxgi == 105) ? 4 : 2;
        // For 4 by 4 NV12 this gives rows of 4 bytes, 16 + 8 = 24 bytes and 6 rows.
        out.rowBytes = ((w + 1) >> 1) * pairBytes;
        out.bytes = out.rowBytes * h + ((out.rowBytes * h + 1) >> 1);
        out.rows = h + ((h + 1) >> 1);
    } else {
        const uint64_t bits = BitsPerPixel(dxgi);
        // Rounds up to whole bytes, which matters for formats under 8 bits: 9 pixels of 1 bit take
        // 2 bytes.
        out.rowBytes = (w * bits + 7) / 8;
        out.rows = h;
        out.bytes = out.rowBytes * h;
    }
    return out.rowBytes < kFourGiB && out.bytes < kFourGiB;
}

// The first flag set, in the order tested, decides alone: its branch returns 0 on no match and
// does not try the next. Masks must match exactly. CheckDimensions turns the 0 into NotSupported.
uint32_t LegacyDdsFormat(const DdsPixelFormat& pf)
{
    if ((pf.flags & kDdsPfRgb) != 0) {
        if (pf.bitCount == 32) {
            if (MasksAre(pf, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)) return 28;          // R8G8B8A8_UNORM
            if (MasksAre(pf, 0xFFFF, 0xFFFF0000, 0, 0)) return 35;                    // R16G16_UNORM
            if (MasksAre(pf, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)) return 87;          // B8G8R8A8_UNORM
            if (MasksAre(pf, 0xFF0000, 0xFF00, 0xFF, 0)) return 88;                   // B8G8R8X8_UNORM
            if (MasksAre(pf, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)) return 24;      // R10G10B10A2_UNORM
            if (MasksAre(pf, 0xFFFFFFFF, 0, 0, 0)) return 41;                         // R32_FLOAT
        } else if (pf.bitCount == 16) {
            if (MasksAre(pf, 0x7C00, 0x3E0, 0x1F, 0x8000)) return 86;                 // B5G5R5A1_UNORM
            if (MasksAre(pf, 0xF800, 0x7E0, 0x1F, 0)) return 85;                      // B5G6R5_UNORM
            if (MasksAre(pf, 0xF00, 0xF0, 0xF, 0xF000)) return 115;                   // B4G4R4A4_UNORM
        }
        return 0;
    }
    if ((pf.flags & kDdsPfLuminance) != 0) {
        if (pf.bitCount == 8 && MasksAre(pf, 0xFF, 0, 0, 0)) return 61;               // R8_UNORM
        // Either bit count is accepted, as the masks already span two bytes; the pitch later
        // follows from the format, not from bitCount.
        if ((pf.bitCount == 8 || pf.bitCount == 16) && MasksAre(pf, 0xFF, 0, 0, 0xFF00)) return 49;  // R8G8_UNORM
        if (pf.bitCount == 16 && MasksAre(pf, 0xFFFF, 0, 0, 0)) return 56;            // R16_UNORM
        return 0;
    }
    if ((pf.flags & kDdsPfAlpha) != 0) {
        return pf.bitCount == 8 ? 65 : 0;                                              // A8_UNORM
    }
    if ((pf.flags & kDdsPfBumpDuDv) != 0) {
        if (pf.bitCount == 16 && MasksAre(pf, 0xFF, 0xFF00, 0, 0)) return 51;          // R8G8_SNORM
        if (pf.bitCount == 32 && MasksAre(pf, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)) return 31;  // R8G8B8A8_SNORM
        if (pf.bitCount == 32 && MasksAre(pf, 0xFFFF, 0xFFFF0000, 0, 0)) return 37;    // R16G16_SNORM
        return 0;
    }
    if ((pf.flags & kDdsPfFourCC) != 0) {
        switch (pf.fourCC) {
        case FourCC('D', 'X', 'T', '1'): return 71;
        // DXT2 and DXT4 are the premultiplied-alpha forms of DXT3 and DXT5; the DXGI number does
        // not record that difference.
        case FourCC('D', 'X', 'T', '2'):
        case FourCC('D', 'X', 'T', '3'): return 74;
        case FourCC('D', 'X', 'T', '4'):
        case FourCC('D', 'X', 'T', '5'): return 77;
        case FourCC('A', 'T', 'I', '1'):
        case FourCC('B', 'C', '4', 'U'): return 80;
        case FourCC('B', 'C', '4', 'S'): return 81;
        case FourCC('A', 'T', 'I', '2'):
        case FourCC('B', 'C', '5', 'U'): return 83;
        case FourCC('B', 'C', '5', 'S'): return 84;
        case FourCC('R', 'G', 'B', 'G'): return 68;
        case FourCC('G', 'R', 'G', 'B'): return 69;
        case FourCC('Y', 'U', 'Y', '2'): return 107;
        // From here on the field holds a Direct3D 9 format number instead of four characters.
        case 36: return 11;   // R16G16B16A16_UNORM
        case 110: return 13;  // R16G16B16A16_SNORM
        case 111: return 54;  // R16_FLOAT
        case 112: return 34;  // R16G16_FLOAT
        case 113: return 10;  // R16G16B16A16_FLOAT
        case 114: return 41;  // R32_FLOAT
        case 115: return 16;  // R32G32_FLOAT
        case 116: return 2;   // R32G32B32A32_FLOAT
        default: return 0;
        }
    }
    return 0;
}

// Header is overwritten before magic and sizes are checked, so its content counts only when the
// result is Ok; pixelBytes is set only then.
DdsResult ParseDDSHeader(const std::vector<uint8_t>& data, DdsHeader& header, uint64_t& pixelOffset,
                         uint64_t& pixelBytes)
{
    // This one check covers the fixed reads below, the last of which ends at byte 115.
    if (data.size() < kDdsDataOffset || data.size() >= kFourGiB) {
        return DdsResult::Fail;
    }
    header = DdsHeader{};
    // Offsets count from the start of the file, so they include the 4 bytes of magic. The pitch
    // field at 20 is skipped, as pitches are computed from the format.
    header.size = ReadU32(data, 4);
    header.flags = ReadU32(data, 8);
    header.height = ReadU32(data, 12);
    header.width = ReadU32(data, 16);
    header.depth = ReadU32(data, 24);
    header.mipCount = ReadU32(data, 28);
    header.pixelFormat.size = ReadU32(data, 76);
    header.pixelFormat.flags = ReadU32(data, 80);
    header.pixelFormat.fourCC = ReadU32(data, 84);
    header.pixelFormat.bitCount = ReadU32(data, 88);
    for (int i = 0; i < 4; ++i) {
        header.pixelFormat.masks[i] = ReadU32(data, 92 + 4 * static_cast<size_t>(i));
    }
    header.caps = ReadU32(data, 108);
    header.caps2 = ReadU32(data, 112);
    if (ReadU32(data, 0) != kDdsMagic || header.size != kDdsHeaderSize ||
        header.pixelFormat.size != kDdsPixelFormatSize) {
        return DdsResult::Fail;
    }
    pixelOffset = kDdsDataOffset;
    if ((header.pixelFormat.flags & kDdsPfFourCC) != 0 && header.pixelFormat.fourCC == FourCC('D', 'X', '1', '0')) {
        // The extension reaches to byte 147, past what the first size check ensured.
        if (data.size() < kDdsDx10DataOffset) {
            return DdsResult::Fail;
        }
        header.hasDx10 = true;
        header.dxgiFormat = ReadU32(data, 128);
        header.dimension = ReadU32(data, 132);
        header.miscFlags = ReadU32(data, 136);
        header.arraySize = ReadU32(data, 140);
        pixelOffset = kDdsDx10DataOffset;
    }
    // Cannot go below zero after the checks above. It may be 0, which LayOut reports as HandleEof
    // once a mip needs bytes.
    pixelBytes = data.size() - pixelOffset;
    return DdsResult::Ok;
}

// If the file cannot be opened, data keeps its old content; a failed read leaves it empty; a
// failed header check leaves the file's bytes in it.
DdsResult ReadDDSFile(const std::string& path, std::vector<uint8_t>& data, DdsHeader& header, uint64_t& pixelOffset,
                      uint64_t& pixelBytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return DdsResult::FileError;
    }
    DdsResult result = DdsResult::Ok;
    // Stays negative if seeking fails, and ftell also gives -1 on failure, so one test below
    // covers both.
    int64_t size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = static_cast<int64_t>(std::ftell(file));
        std::fseek(file, 0, SEEK_SET);
    }
    if (size < 0) {
        result = DdsResult::FileError;
    } else if (static_cast<uint64_t>(size) >= kFourGiB || size < static_cast<int64_t>(kDdsDataOffset)) {
        result = DdsResult::Fail;
    } else {
        // Lets go of the old buffer first, so that two large files need not be in memory at once.
        data.clear();
        data.shrink_to_fit();
        // The file's own size (under 4 GiB) bounds the allocation.
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        if (read != bytes.size()) {
            // A short count without a stream error means the file ended before the size measured
            // above.
            result = std::ferror(file) != 0 ? DdsResult::FileError : DdsResult::Fail;
        } else {
            data = std::move(bytes);
        }
    }
    // The branches above set result instead of returning, so that they all reach this close.
    std::fclose(file);
    if (result != DdsResult::Ok) {
        data.clear();
        return result;
    }
    return ParseDDSHeader(data, header, pixelOffset, pixelBytes);
}

// Each step runs only while result is Ok, as later ones rely on what earlier ones settled. On
// failure the other fields of out keep what was filled in so far.
DdsResult DescribeDDSTexture(const DdsHeader& header, uint64_t pixelBytes, const DdsPlaneQuery& planes,
                             DdsTextureDesc& out)
{
    out = DdsTextureDesc{};
    out.width = header.width;
    out.height = header.height;
    out.depth = header.depth;
    DdsResult result = CheckDimensions(header, out);
    if (result == DdsResult::Ok) {
        // A mip count of 0 in the header means the top level alone.
        out.mipCount = std::max(header.mipCount, 1u);
        if (out.mipCount > kMaxMips) {
            result = DdsResult::NotSupported;
        }
    }
    if (result == DdsResult::Ok) {
        result = CheckLimits(out);
    }
    if (result == DdsResult::Ok) {
        // An empty query falls back to PlaneCount, so a description can be made without a device.
        out.planes = planes ? planes(out.format) : PlaneCount(out.format);
        if (out.planes == 0) {
            result = DdsResult::InvalidArg;
        } else if (out.planes > 1 && IsDepthStencilFormat(out.format)) {
            result = DdsResult::NotSupported;
        }
    }
    if (result == DdsResult::Ok) {
        const uint64_t layers = out.dimension == kDdsTexture3D ? 1 : out.arraySize;
        // Multiplied in 64 bits so that it cannot wrap. 2048 layers of 15 mips just pass on one
        // plane and fail on two.
        if (uint64_t{out.planes} * layers * out.mipCount > kMaxSubresources) {
            result = DdsResult::InvalidArg;
        }
    }
    if (result == DdsResult::Ok) {
        // A texture of no size, or with more mips than its size allows, is one the device refuses to make.
        if (out.width == 0 || out.height == 0 || out.depth == 0 || out.arraySize == 0 ||
            out.mipCount > FullMipCount(out.width, out.height, out.dimension == kDdsTexture3D ? out.depth : 1)) {
            result = DdsResult::InvalidArg;
        }
    }
    // Comes last because the checks above bound its loops and the length of the list.
    if (result == DdsResult::Ok) {
        result = LayOut(out, pixelBytes);
    }
    if (result != DdsResult::Ok) {
        out.subresources.clear();
    }
    return result;
}

}  // namespace Graphics
