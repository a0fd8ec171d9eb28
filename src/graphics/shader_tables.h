#pragma once
// Description builders shared by the game's shader-instance classes: each Describe lists its constant ranges,
// texture ranges, samplers and pipeline settings through these, so every class reads as its table does.

#include <cstdint>
#include <initializer_list>

#include "graphics/graphics_api.h"
#include "graphics/shader.h"
#include "graphics/shader_instance.h"

namespace Graphics {

constexpr ShaderConstantRange RootConstantRange(uint32_t bytes, uint32_t reg, uint8_t stages)
{
    return ShaderConstantRange{kRangeRootConstants, stages, 1, bytes, reg, 0};
}

constexpr ShaderConstantRange TableRange(uint32_t bytes, uint32_t reg, uint8_t stages)
{
    return ShaderConstantRange{kRangeTable, stages, 1, bytes, reg, 0};
}

constexpr ShaderTextureRange TextureRange(uint32_t reg, uint8_t stages, uint32_t volatility = kVolatilityStatic)
{
    return ShaderTextureRange{volatility, stages, 1, reg, 0};
}

struct SamplerCodes {
    uint32_t filter = 7;   // linear
    uint32_t address = 2;  // clamp
};

// The constant table (the table and root-constant counts follow from the kinds).
void SetConstantRanges(CShaderInstance& shader, std::initializer_list<ShaderConstantRange> ranges);
void SetTextureRanges(CShaderInstance& shader, std::initializer_list<ShaderTextureRange> ranges);
// Samplers at s0 upward in the pixel stage, with the standard record apart from the codes.
void SetSamplers(CShaderInstance& shader, std::initializer_list<SamplerCodes> samplers);

struct PipelineSettings {
    uint32_t topology = kTopologyTriangles;
    uint32_t cull = 2;  // back
    uint32_t blendMode = kBlendOpaque;
    uint32_t targetCount = 1;
    GraphicsFormat targetFormat = kFormatR32G32B32A32Float;  // every target
    GraphicsFormat depthFormat = kFormatD24UnormS8Uint;
    uint8_t depthTest = 0;
    uint8_t depthWrite = 0;
};

// The input-element count from the list, the backend, its table counts and the pipeline settings.
void MakeBackend(CShaderInstance& shader, const PipelineSettings& settings);

}  // namespace Graphics
