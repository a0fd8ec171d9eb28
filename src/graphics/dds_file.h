#pragma once
// The DDS file format as the game's textures use it: the "DDS " magic, the 124-byte header with its pixel format,
// the optional DX10 extension, and the pixel data laid out plane by plane, layer by layer, mip by mip. Reading and
// validation are pure: nothing here touches the GPU, and a file that lies about its size or format is refused
// before any byte past its end is read. Any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Graphics {

// Failures of reading and validating a DDS file, in place of the loader's HRESULTs.
enum class DdsResult : uint32_t {
    Ok = 0,
    Fail,                // E_FAIL: too small, wrong magic or header sizes, no subresource
    Pointer,             // E_POINTER: a missing out parameter
    OutOfMemory,         // E_OUTOFMEMORY
    FileError,           // the file could not be opened or read
    InvalidArg,          // E_INVALIDARG: unknown format, too many subresources, a size the device refuses
    InvalidData,         // ERROR_INVALID_DATA
    NotSupported,        // ERROR_NOT_SUPPORTED
    ArithmeticOverflow,  // ERROR_ARITHMETIC_OVERFLOW: a pitch or slice above 4 GiB
    HandleEof,           // ERROR_HANDLE_EOF: the subresources run past the end of the data
};

const char* DdsResultName(DdsResult result);

inline constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
inline constexpr uint32_t kDdsHeaderSize = 124;
inline constexpr uint32_t kDdsPixelFormatSize = 32;
inline constexpr uint32_t kDdsDataOffset = 128;     // magic + header
inline constexpr uint32_t kDdsDx10DataOffset = 148;  // with the DX10 extension

// Header flags, pixel-format flags and caps.
inline constexpr uint32_t kDdsHeaderHeight = 0x2;
inline constexpr uint32_t kDdsHeaderVolume = 0x800000;
inline constexpr uint32_t kDdsPfAlpha = 0x2;
inline constexpr uint32_t kDdsPfFourCC = 0x4;
inline constexpr uint32_t kDdsPfRgb = 0x40;
inline constexpr uint32_t kDdsPfLuminance = 0x20000;
inline constexpr uint32_t kDdsPfBumpDuDv = 0x80000;
inline constexpr uint32_t kDdsCaps2Cubemap = 0x200;
inline constexpr uint32_t kDdsCaps2AllFaces = 0xFE00;
inline constexpr uint32_t kDdsDx10MiscCube = 0x4;

// Resource dimensions, numbered as the DX10 extension stores them.
enum DdsDimension : uint32_t {
    kDdsTexture1D = 2,
    kDdsTexture2D = 3,
    kDdsTexture3D = 4,
};

struct DdsPixelFormat {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {};  // R, G, B, A
};

// The fields of the header and its extension that the loader reads, decoded little-endian from the file.
struct DdsHeader {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    DdsPixelFormat pixelFormat;
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    bool hasDx10 = false;
    uint32_t dxgiFormat = 0;
    uint32_t dimension = 0;
    uint32_t miscFlags = 0;
    uint32_t arraySize = 0;
};

// One subresource: where its bytes start in the file's pixel data and how they are pitched.
struct DdsSubresource {
    uint64_t offset = 0;
    uint64_t rowPitch = 0;
    uint64_t slicePitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t rows = 0;
};

// What the file describes once it has been validated.
struct DdsTextureDesc {
    uint32_t dimension = kDdsTexture2D;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t arraySize = 1;  // cube maps: six per cube
    uint32_t mipCount = 1;
    uint32_t format = 0;  // DXGI number
    uint32_t planes = 1;
    bool cube = false;
    std::vector<DdsSubresource> subresources;
};

// Row pitch, rows and slice bytes of one surface of the format; false when a pitch or slice passes 4 GiB.
struct DdsSurfaceInfo {
    uint64_t rowBytes = 0;
    uint64_t rows = 0;
    uint64_t bytes = 0;
};
bool GetDdsSurfaceInfo(uint32_t width, uint32_t height, uint32_t dxgi, DdsSurfaceInfo& out);

// The DXGI format of a legacy pixel format; 0 when the game's loader does not accept it.
uint32_t LegacyDdsFormat(const DdsPixelFormat& pixelFormat);

// Reads the whole file and checks its frame: size (at least 128 bytes, under 4 GiB), magic, header and pixel-format
// sizes, and room for the DX10 extension when the four-character code asks for it.
DdsResult ReadDDSFile(const std::string& path, std::vector<uint8_t>& data, DdsHeader& header, uint64_t& pixelOffset,
                      uint64_t& pixelBytes);
// The same checks on bytes already in memory.
DdsResult ParseDDSHeader(const std::vector<uint8_t>& data, DdsHeader& header, uint64_t& pixelOffset,
                         uint64_t& pixelBytes);

// Planes of a format as the device reports them; 0 when the device does not know the format.
using DdsPlaneQuery = std::function<uint32_t(uint32_t dxgi)>;

// Validates what the header describes against the texture limits and the data at hand and lays out every
// subresource. On failure the description holds no subresource.
DdsResult DescribeDDSTexture(const DdsHeader& header, uint64_t pixelBytes, const DdsPlaneQuery& planes,
                             DdsTextureDesc& out);

}  // namespace Graphics
