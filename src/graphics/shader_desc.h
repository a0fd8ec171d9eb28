#pragma once
// The fixed records a shader instance fills to describe its pipeline: constant ranges, unordered-access ranges,
// static samplers, texture ranges and vertex input elements. The pipeline turns them into its root parameters in
// this order: constant ranges, unordered-access ranges, texture ranges; samplers become static samplers.

#include <cstdint>

#include "graphics/graphics_format.h"

namespace Graphics {

// Stage masks use the ShaderStage bits; all five drawing stages is "every stage".
inline constexpr uint8_t kStageMaskAll = 0x1F;

enum ShaderRangeKind : uint8_t {
    kRangeTable = 0,          // a descriptor table of constant-buffer views
    kRangeRootConstants = 1,  // constants given with the draw
};

struct ShaderConstantRange {
    uint8_t kind = kRangeTable;
    uint8_t stageMask = kStageMaskAll;
    uint8_t count = 1;  // 0 disables the entry
    uint32_t byteSize = 0;
    uint32_t reg = 0;
    uint32_t space = 0;
};

struct ShaderUAVRange {
    uint8_t stageMask = kStageMaskAll;
    uint8_t count = 1;
    uint32_t reg = 0;
    uint32_t space = 0;
};

struct ShaderSampler {
    uint8_t stageMask = 16;
    uint8_t count = 1;
    uint32_t reg = 0;
    uint32_t space = 0;
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 0;
    float minLod = 0.0f;
    float maxLod = 3.402823466e38f;
    // 0-8 point/linear combinations then anisotropic, 9-17 the comparison forms, 18-26 minimum, 27-35 maximum.
    uint32_t filter = 7;
    uint32_t address = 3;  // 0 wrap, 1 mirror, 2 clamp, 3 border, 4 mirror once
};

// Texture range volatility.
inline constexpr uint32_t kVolatilityStatic = 0;
inline constexpr uint32_t kVolatilityStaticWhileSetAtExecute = 1;
inline constexpr uint32_t kVolatilityVolatile = 2;

struct ShaderTextureRange {
    uint32_t volatility = kVolatilityStatic;
    uint8_t stageMask = 16;
    uint8_t count = 1;
    uint32_t reg = 0;
    uint32_t space = 0;
    // Read texel by texel through an unordered-access view, at the unordered-access register of the same number,
    // rather than through a shader-resource view (the texture allows unordered access).
    uint8_t unordered = 0;
};

inline constexpr uint32_t kInputPerVertex = 0;
inline constexpr uint32_t kInputPerInstance = 1;
inline constexpr uint32_t kAppendAligned = 0xFFFFFFFFu;

struct ShaderInputElement {
    const char* semanticName = nullptr;
    uint32_t semanticIndex = 0;
    GraphicsFormat format = kFormatUnknown;
    uint32_t inputSlot = 0;
    uint32_t alignedByteOffset = 0;
    uint32_t inputClass = kInputPerVertex;  // 1 per instance, anything else per vertex
    uint32_t instanceStepRate = 0;
};

}  // namespace Graphics
