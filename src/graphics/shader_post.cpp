#include "graphics/shader_post.h"

#include "graphics/shader_tables.h"

namespace Graphics {

namespace {

constexpr uint32_t kSetAtExecute = kVolatilityStaticWhileSetAtExecute;
constexpr SamplerCodes kLinearClamp{7, 2};
// Reads the texels of a pass's own pixels (OwnTexel in the shaders).
constexpr SamplerCodes kNearestClamp{0, 2};

// The full-screen pass every post shader draws: no inputs, a triangle strip, one target of the format, opaque.
void MakePostBackend(CShaderInstance& shader, GraphicsFormat format, uint32_t blendMode = kBlendOpaque)
{
    shader.m_inputElements.clear();
    PipelineSettings settings;
    settings.topology = kTopologyTriangleStrip;
    settings.targetFormat = format;
    settings.blendMode = blendMode;
    MakeBackend(shader, settings);
}

// With BRIGHT_PIXELS, the word a lighting's bright pixels set and the bloom's draws are conditioned on: one unordered
// slot of the pixel stage (see BrightPixels.hlsli).
void BrightPixelsSlot(CShaderInstance& shader)
{
    if (!shader.HasDefine("BRIGHT_PIXELS")) {
        return;
    }
    shader.m_unorderedCount = 1;
    shader.AllocUAVRanges();
    shader.m_unordered[0] = ShaderUAVRange{kStagePixel, 1, 0, 0};
}

// Pixel-stage texture ranges t0 upward, each of the given volatility.
void PostTextures(CShaderInstance& shader, std::initializer_list<uint32_t> volatilities)
{
    shader.m_textures.clear();
    uint32_t reg = 0;
    for (uint32_t volatility : volatilities) {
        shader.m_textures.push_back(TextureRange(reg++, kStagePixel, volatility));
    }
    shader.m_textureCount = static_cast<uint32_t>(shader.m_textures.size());
}

}  // namespace

void CShaderPostLighting::Describe()
{
    UseGameFile("PostLighting.hlsl", "./ShaderPostLighting.txt");
    // The vertex stage reads both blocks and hands them on to the pixels.
    SetConstantRanges(*this, {RootConstantRange(80, 0, kStageVertex), TableRange(256, 1, kStageVertex)});
    // The albedo, the emitted light, the normal's x and y, the depth, the cracks, the source signal, the two sky
    // gradients, the normal's z and w; the normal's words are read through unordered-access views.
    PostTextures(*this, {kSetAtExecute, kSetAtExecute, kSetAtExecute, kSetAtExecute, kSetAtExecute, kSetAtExecute,
                         kVolatilityStatic, kVolatilityStatic, kSetAtExecute});
    m_textures[2].unordered = 1;
    m_textures[8].unordered = 1;
    // The variants' inputs follow in this order: the random normals of the occlusion worked out in the pass and the
    // packed depth it reads, or the half-size occlusion pass's picture (read through a clamping sampler); the blue
    // noise of a finished picture.
    uint32_t reg = static_cast<uint32_t>(m_textures.size());
    const bool occlusion = HasDefine("RANDOM_NORMALS");
    if (occlusion) {
        m_textures.push_back(TextureRange(reg++, kStagePixel, kVolatilityStatic));
    }
    if (HasDefine("PACKED_GBUFFER")) {
        ShaderTextureRange range = TextureRange(reg++, kStagePixel, kSetAtExecute);
        range.unordered = 1;
        m_textures.push_back(range);
    }
    const bool occlusionMap = HasDefine("OCCLUSION_MAP");
    if (occlusionMap) {
        m_textures.push_back(TextureRange(reg++, kStagePixel, kSetAtExecute));
    }
    const bool finish = HasDefine("FINISH");
    if (finish) {
        m_textures.push_back(TextureRange(reg++, kStagePixel, kVolatilityStatic));
    }
    m_textureCount = static_cast<uint32_t>(m_textures.size());
    if (occlusionMap) {
        SetSamplers(*this, {SamplerCodes{7, 1}, kLinearClamp, kNearestClamp});
    } else {
        SetSamplers(*this, {SamplerCodes{7, 1}, kNearestClamp});
    }
    BrightPixelsSlot(*this);
    MakePostBackend(*this, finish ? kFormatR8G8B8A8Unorm : kFormatR32G32B32A32Float);
    if (occlusion) {
        // The occlusion goes into a second target, as the occlusion pass would have drawn it.
        Backend()->m_targetCount = 2;
        Backend()->m_targetFormats[1] = kFormatR32Float;
    }
}

void CShaderPostInvLighting::Describe()
{
    UseGameFile("PostInvLighting.hlsl", "./ShaderPostInvLighting.txt");
    SetConstantRanges(*this, {});
    SetSamplers(*this, {SamplerCodes{0, 2}});
    // The albedo, the emitted light, the normal's x and y, the depth, the normal's z and w.
    PostTextures(*this, {kSetAtExecute, kSetAtExecute, kSetAtExecute, kSetAtExecute, kSetAtExecute});
    BrightPixelsSlot(*this);
    MakePostBackend(*this, kFormatR32G32B32A32Float);
}

void CShaderPostSSAO::Describe()
{
    UseGameFile("PostSSAO.hlsl", "./ShaderPostSSAO.txt");
    SetConstantRanges(*this, {RootConstantRange(48, 0, kStageMaskAll), TableRange(256, 1, kStageMaskAll)});
    SetSamplers(*this, {SamplerCodes{0, 0}, kLinearClamp});
    // The normal's x and y, the depth, the random normals, the normal's z and w.
    PostTextures(*this, {kSetAtExecute, kSetAtExecute, kVolatilityStatic, kSetAtExecute});
    MakePostBackend(*this, kFormatR32Float);
}

void CShaderPostEdgeDetect::Describe()
{
    UseGameFile("PostEdgeDetect.hlsl", "./ShaderPostEdgeDetect.txt");
    SetConstantRanges(*this, {TableRange(256, 0, kStageMaskAll)});
    SetSamplers(*this, {kLinearClamp});
    // The normal's x and y, the depth, the normal's z and w.
    PostTextures(*this, {kSetAtExecute, kSetAtExecute, kSetAtExecute});
    MakePostBackend(*this, kFormatR8Unorm);
}

void CShaderPostFXAA::Describe()
{
    UseGameFile("PostFXAA.hlsl", "./ShaderPostFXAA.txt");
    // The vertex stage reads the texel's size and hands it on to the pixels.
    SetConstantRanges(*this, {RootConstantRange(16, 0, kStageVertex)});
    SetSamplers(*this, {kLinearClamp});
    PostTextures(*this, {kSetAtExecute});
    MakePostBackend(*this, kFormatR8G8B8A8Unorm);
}

void CShaderPostBloom::Describe()
{
    UseGameFile("PostBloom.hlsl", "./ShaderPostBloom.txt");
    const bool apply = HasDefine("APPLY");
    if (apply) {
        SetConstantRanges(*this, {RootConstantRange(16, 0, kStagePixel)});
    } else if (HasDefine("DOWN")) {
        SetConstantRanges(*this, {RootConstantRange(32, 0, kStagePixel)});
    } else {
        SetConstantRanges(*this, {});
    }
    SetSamplers(*this, {kLinearClamp});
    PostTextures(*this, {kSetAtExecute});
    MakePostBackend(*this, kFormatR32G32B32A32Float, apply ? kBlendAdditive : kBlendOpaque);
}

void CShaderPostField::Describe()
{
    UseGameFile("PostField.hlsl", "./ShaderPostField.txt");
    SetConstantRanges(*this, {RootConstantRange(240, 0, kStagePixel)});
    SetSamplers(*this, {SamplerCodes{0, 1}});
    PostTextures(*this, {kSetAtExecute, kSetAtExecute, kSetAtExecute});
    MakePostBackend(*this, kFormatR32G32B32A32Float);
}

void CShaderPostBlur::Describe()
{
    UseGameFile("PostBlur.hlsl", "./ShaderPostBlur.txt");
    SetConstantRanges(*this, {RootConstantRange(16, 0, kStagePixel)});
    SetSamplers(*this, {kLinearClamp});
    if (HasDefine("COMBINE")) {
        PostTextures(*this, {kSetAtExecute, kSetAtExecute});
    } else {
        PostTextures(*this, {kSetAtExecute});
    }
    MakePostBackend(*this, m_targetFormat);
}

void CShaderPostDownSample::Describe()
{
    UseGameFile("PostDownSample.hlsl", "./ShaderPostDownSample.txt");
    SetConstantRanges(*this, {RootConstantRange(16, 0, kStagePixel)});
    SetSamplers(*this, {kLinearClamp});
    PostTextures(*this, {kSetAtExecute});
    MakePostBackend(*this, m_targetFormat);
}

void CShaderPostCombine::Describe()
{
    UseGameFile("PostCombine.hlsl", "./ShaderPostCombine.txt");
    SetConstantRanges(*this, {});
    SetSamplers(*this, {});
    PostTextures(*this, {kSetAtExecute, kSetAtExecute});
    MakePostBackend(*this, kFormatR32G32B32A32Float);
}

void CShaderPostToneMap::Describe()
{
    UseGameFile("PostToneMap.hlsl", "./ShaderPostToneMap.txt");
    SetConstantRanges(*this, {});
    SetSamplers(*this, {});
    PostTextures(*this, {kSetAtExecute});
    MakePostBackend(*this, kFormatR8G8B8A8Unorm);
}

void CShaderPostPackedGBuffer::Describe()
{
    UseGameFile("PostPackedGBuffer.hlsl", "./ShaderPostPackedGBuffer.txt");
    SetConstantRanges(*this, {});
    SetSamplers(*this, {kNearestClamp});
    PostTextures(*this, {kSetAtExecute});
    MakePostBackend(*this, kFormatR32Uint);
}

void CShaderPostFinal::Describe()
{
    UseGameFile("PostFinal.hlsl", "./ShaderPostFinal.txt");
    // The vertex stage reads the random words and hands them on to the pixels.
    SetConstantRanges(*this, {TableRange(256, 0, kStageVertex)});
    SetSamplers(*this, {kLinearClamp, kNearestClamp});
    m_textures = {TextureRange(0, kStagePixel, kSetAtExecute)};
    uint32_t reg = 1;
    if (HasDefine("BLOOM")) {
        m_textures.push_back(TextureRange(reg++, kStagePixel, kSetAtExecute));
        m_textures.push_back(TextureRange(reg++, kStagePixel, kVolatilityStatic));
    }
    if (HasDefine("SSAO")) {
        m_textures.push_back(TextureRange(reg++, kStagePixel, kSetAtExecute));
    }
    if (HasDefine("EDGE")) {
        m_textures.push_back(TextureRange(reg++, kStagePixel, kSetAtExecute));
    }
    m_textureCount = static_cast<uint32_t>(m_textures.size());
    MakePostBackend(*this, kFormatR8G8B8A8Unorm);
}

void CShaderPostGrain::Describe()
{
    UseGameFile("PostGrain.hlsl", "./ShaderPostGrain.txt");
    // The vertex stage reads the constants and hands them on to the pixels.
    SetConstantRanges(*this, {TableRange(256, 0, kStageVertex)});
    SetSamplers(*this, {SamplerCodes{0, 0}, SamplerCodes{0, 2}});
    PostTextures(*this, {kSetAtExecute, kVolatilityStatic});
    MakePostBackend(*this, kFormatR8G8B8A8Unorm);
}

}  // namespace Graphics
