/*
 * Describes six shaders that start from the same G-buffer pipeline settings and change them only
 * where their geometry asks for it. Each Describe names its source, lists its vertex attributes,
 * sets constant ranges, samplers and textures, and finishes with MakeBackend, which turns the
 * attribute list into a count, so an element added afterwards would not be counted. The byte
 * offsets have to match the vertex data supplied at draw time. A define is consulted in one place,
 * the liquid's choice of culled side.
 */
#include "graphics/shader_world.h"

#include "graphics/deferred_quad.h"
#include "graphics/shader_tables.h"

namespace Graphics {

namespace {

constexpr uint32_t kCullNone = 0;
constexpr uint32_t kCullFront = 1;
constexpr uint32_t kCullBack = 2;
// The codes are filter, then address: 0 selects point sampling instead of the default 7, and 2
// clamps.
constexpr SamplerCodes kPointClamp{0, 2};

// The G-buffer's targets over the D32 depth buffer, tested and written, opaque.
PipelineSettings GBufferPipeline(uint32_t topology = kTopologyTriangles, uint32_t cull = kCullBack)
{
    // The target format keeps its default, so every target gets four 32-bit float channels.
    PipelineSettings settings;
    settings.topology = topology;
    settings.cull = cull;
    settings.targetCount = kGBufferTargetCount;
    settings.depthFormat = kFormatD32Float;
    settings.depthTest = 1;
    settings.depthWrite = 1;
    return settings;
}

// The liquid vertex: 44 bytes of floats and the light word.
void LiquidVertex(CShaderInstance& shader)
{
    shader.m_inputElements = {
        {"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0},
        {"NORMAL", 0, kFormatR32G32B32Float, 0, 12, kInputPerVertex, 0},
        {"TEXCOORD", 0, kFormatR32G32Float, 0, 24, kInputPerVertex, 0},
        {"TEXCOORD", 1, kFormatR32G32Float, 0, 32, kInputPerVertex, 0},
        {"LIGHTMAP", 0, kFormatR32Uint, 0, 40, kInputPerVertex, 0},
    };
}

}  // namespace

void CShaderWorldChunk::Describe()
{
    UseGameFile("WorldChunk.hlsl", "./ShaderWorldChunk.txt");
    // The packed vertex of chunk_vertex.h.
    m_inputElements = {
        {"POSITION", 0, kFormatR16G16B16A16Sint, 0, 0, kInputPerVertex, 0},
        {"TEXCOORD", 0, kFormatR16G16Uint, 0, 8, kInputPerVertex, 0},
        {"TEXCOORD", 1, kFormatR8G8B8A8Uint, 0, 12, kInputPerVertex, 0},
    };
    // The attributes above fill 16 bytes, and their integer formats reach the shader as whole
    // numbers, so any scaling has to happen there.
    SetConstantRanges(*this, {RootConstantRange(96, 0, kStageVertex)});
    SetSamplers(*this, {kPointClamp});
    SetTextureRanges(*this, {TextureRange(0, kStagePixel), TextureRange(1, kStagePixel), TextureRange(2, kStagePixel),
                             TextureRange(3, kStagePixel)});
    MakeBackend(*this, GBufferPipeline());
}

void CShaderDepthBox::Describe()
{
    UseGameFile("DepthBox.hlsl", "./ShaderDepthBox.txt");
    // With no elements in the list, MakeBackend sets an input count of zero.
    m_inputElements.clear();
    SetConstantRanges(*this, {RootConstantRange(112, 0, kStageVertex)});
    SetSamplers(*this, {});
    SetTextureRanges(*this, {});
    // The shader leaves out the faces turned away from the eye itself, whichever way the view turns the windings.
    PipelineSettings settings = GBufferPipeline(kTopologyTriangles, kCullNone);
    // The depth test stays on from GBufferPipeline, so boxes are still checked against the
    // existing depth, but they leave neither colour nor depth behind to affect later draws.
    settings.targetCount = 0;
    settings.depthWrite = 0;
    MakeBackend(*this, settings);
}

void CShaderWorldLiquid::Describe()
{
    UseGameFile("WorldLiquid.hlsl", "./ShaderWorldLiquid.txt");
    LiquidVertex(*this);
    // The 4 bytes at register 1 form a range of their own, so they can change without the 80-byte
    // block being set again.
    SetConstantRanges(*this, {RootConstantRange(80, 0, kStageVertex), RootConstantRange(4, 1, kStageVertex)});
    SetSamplers(*this, {SamplerCodes{0, 0}});  // point, wrap: the flowing surface scrolls
    SetTextureRanges(*this, {TextureRange(0, kStagePixel), TextureRange(1, kStagePixel)});
    MakeBackend(*this, GBufferPipeline(kTopologyTriangles, HasDefine("CUTOUT") ? kCullFront : kCullBack));
}

void CShaderItem::Describe()
{
    UseGameFile("Item.hlsl", "./ShaderItem.txt");
    m_inputElements = {
        {"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0},
        {"NORMAL", 0, kFormatR32G32B32Float, 0, 12, kInputPerVertex, 0},
        {"TEXCOORD", 0, kFormatR32G32Float, 0, 24, kInputPerVertex, 0},
        {"TEXCOORD", 1, kFormatR32G32Uint, 0, 32, kInputPerVertex, 0},
    };
    SetConstantRanges(*this, {RootConstantRange(144, 0, kStageVertex)});
    SetSamplers(*this, {kPointClamp});
    // Textures 2 and 3 are visible to the vertex stage alone, while 0 and 1 belong to the pixel
    // stage.
    SetTextureRanges(*this, {TextureRange(0, kStagePixel), TextureRange(1, kStagePixel), TextureRange(2, kStageVertex),
                             TextureRange(3, kStageVertex)});
    MakeBackend(*this, GBufferPipeline());
}

void CShaderAvatar::Describe()
{
    UseGameFile("Avatar.hlsl", "./ShaderAvatar.txt");
    // The colour takes four full floats, so the texture coordinates start at 24 + 16 = 40 and the
    // vertex ends at 48.
    m_inputElements = {
        {"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0},
        {"NORMAL", 0, kFormatR32G32B32Float, 0, 12, kInputPerVertex, 0},
        {"COLOR", 0, kFormatR32G32B32A32Float, 0, 24, kInputPerVertex, 0},
        {"TEXCOORD", 0, kFormatR32G32Float, 0, 40, kInputPerVertex, 0},
    };
    SetConstantRanges(*this, {RootConstantRange(144, 0, kStageVertex)});
    // This sampler filters linearly, unlike the point sampling of the other textured shaders here.
    SetSamplers(*this, {SamplerCodes{7, 2}});
    SetTextureRanges(*this, {TextureRange(0, kStagePixel)});
    MakeBackend(*this, GBufferPipeline());
}

void CShaderBlockFade::Describe()
{
    UseGameFile("BlockFade.hlsl", "./ShaderBlockFade.txt");
    // The geometry stage in slot 3 shares slot 0's source and differs by entry point, so the copy
    // comes after UseGameFile has chosen the file.
    m_stageSources[3] = m_stageSources[0];
    m_stageEntryPoints[3] = "GShader";
    // Assigning the list discards earlier contents, so describing the shader again does not pile
    // up the elements pushed below.
    m_inputElements = {{"TEXCOORD", 0, kFormatR32G32Float, 0, 0, kInputPerVertex, 0},
                       {"INSTPOS", 0, kFormatR32G32B32Float, 1, 0, kInputPerInstance, 1}};
    for (uint32_t face = 0; face < 6; ++face) {
        // Each of the six faces has its own pair of floats: face 0 sits at 12 and face 5 at 12 +
        // 40 = 52, which ends at 60, where the time begins.
        m_inputElements.push_back({"INSTUVADJ", face, kFormatR32G32Float, 1, 12 + 8 * face, kInputPerInstance, 1});
    }
    m_inputElements.push_back({"INSTTIME", 0, kFormatR32Float, 1, 60, kInputPerInstance, 1});
    SetConstantRanges(*this, {RootConstantRange(96, 0, kStageGeometry)});
    SetSamplers(*this, {kPointClamp});
    SetTextureRanges(*this, {TextureRange(0, kStagePixel), TextureRange(1, kStagePixel)});
    MakeBackend(*this, GBufferPipeline(kTopologyPoints));
}

}  // namespace Graphics
