/*
 * Describes the pipelines of four effects in one pattern: sources and log path first, then vertex
 * layout, constants, samplers and textures, and MakeBackend with the fixed-function settings near
 * the end. PrepareBuild calls Describe and afterwards points the backend at the tables, so they
 * have to be filled by the time Describe returns. Three of the effects blend additively; the
 * creature body instead fills the G-buffer targets and writes depth.
 */
#include "graphics/shader_effects.h"

#include <string>

#include "graphics/deferred_quad.h"
#include "graphics/shader_tables.h"

namespace Graphics {

namespace {

constexpr uint32_t kCullFront = 1;
constexpr uint32_t kCullBack = 2;
// The three control points of the icosahedron's triangles, which the spheres are drawn as.
constexpr uint32_t kSpherePatchPoints = 3;

// The value of a define, or an empty text.
std::string DefineValue(const CShaderInstance& shader, const char* name)
{
    // The list ends at an entry with a null name, and the first match wins. SetDefines stores "1"
    // for an empty value, so PASS registered without a value selects pass 1.
    for (const ShaderMacro* define = shader.Defines(); define != nullptr && define->name != nullptr; ++define) {
        if (std::string(define->name) == name) {
            return define->value != nullptr ? define->value : "";
        }
    }
    return "";
}

}  // namespace

void CShaderSourceSignal::Describe()
{
    UseGameFile("SourceSignal.hlsl", "./ShaderSourceSignal.txt");
    // UseGameFile fills only slots 0 and 4. Hull and domain come from the same file and have to be
    // named here, or FinishBuild would skip both stages.
    m_stageSources[1] = m_stageSources[0];
    m_stageEntryPoints[1] = "HShader";
    m_stageSources[2] = m_stageSources[0];
    m_stageEntryPoints[2] = "DShader";
    // Slot 1 advances once per instance: the position's three 4-byte floats fill bytes 0 to 11, so
    // the radius starts at 12.
    m_inputElements = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0},
                       {"INSTPOS", 0, kFormatR32G32B32Float, 1, 0, kInputPerInstance, 1},
                       {"INSTRADIUS", 0, kFormatR32Float, 1, 12, kInputPerInstance, 1}};
    SetConstantRanges(*this, {RootConstantRange(160, 0, kStageMaskAll), TableRange(256, 1, kStageMaskAll)});
    m_samplerCount = 0;
    m_samplers.clear();
    SetTextureRanges(*this, {TextureRange(0, kStagePixel, kVolatilityStaticWhileSetAtExecute),
                             TextureRange(1, kStagePixel)});
    PipelineSettings settings;
    settings.topology = kTopologyPatches1;
    settings.cull = kCullFront;
    settings.blendMode = kBlendAdditive;
    MakeBackend(*this, settings);
    // Has to follow MakeBackend, since Backend() is null until a backend is made.
    Backend()->m_patchControlPoints = kSpherePatchPoints;
}

void CShaderBlockBreak::Describe()
{
    UseGameFile("BlockBreak.hlsl", "./ShaderBlockBreak.txt");
    const std::string pass = DefineValue(*this, "PASS");
    PipelineSettings settings;
    settings.blendMode = kBlendAdditive;
    // Pass 2 works from two textures alone, with no vertex data or constants, and returns before
    // the cube's tables would replace its own.
    if (pass == "2") {
        m_inputElements.clear();
        SetConstantRanges(*this, {});
        SetSamplers(*this, {});
        SetTextureRanges(*this, {TextureRange(0, kStagePixel, kVolatilityStaticWhileSetAtExecute),
                                 TextureRange(1, kStagePixel, kVolatilityStaticWhileSetAtExecute)});
        settings.topology = kTopologyTriangleStrip;
        MakeBackend(*this, settings);
        return;
    }
    m_inputElements = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0}};
    if (pass == "1") {
        // Pass 1 alone takes the normal, at offset 12 behind the position's three 4-byte floats.
        m_inputElements.push_back({"NORMAL", 0, kFormatR32G32B32Float, 0, 12, kInputPerVertex, 0});
    }
    SetConstantRanges(*this, {RootConstantRange(160, 0, kStageMaskAll), TableRange(256, 1, kStageMaskAll)});
    SetSamplers(*this, {SamplerCodes{7, 2}});
    // The depth, the normal's x and y, the crack cube, the normal's z and w.
    SetTextureRanges(*this, {TextureRange(0, kStagePixel, kVolatilityStaticWhileSetAtExecute),
                             TextureRange(1, kStagePixel, kVolatilityStaticWhileSetAtExecute),
                             TextureRange(2, kStagePixel),
                             TextureRange(3, kStagePixel, kVolatilityStaticWhileSetAtExecute)});
    // Any value but 1 that gets here, a missing define included, culls the front faces and so
    // leaves the cube's back faces.
    settings.cull = pass == "1" ? kCullBack : kCullFront;
    settings.targetFormat = kFormatR8G8B8A8Unorm;
    MakeBackend(*this, settings);
}

void CShaderLostSource::Describe()
{
    UseGameFile("LostSource.hlsl", "./ShaderLostSource.txt");
    m_inputElements = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0},
                       {"NORMAL", 0, kFormatR32G32B32Float, 0, 12, kInputPerVertex, 0}};
    // Each stage has a register of its own: 0 for the vertex stage's 144 bytes, 1 for the pixel
    // stage's 16.
    SetConstantRanges(*this, {RootConstantRange(144, 0, kStageVertex), RootConstantRange(16, 1, kStagePixel)});
    SetSamplers(*this, {SamplerCodes{0, 2}});
    SetTextureRanges(*this, {TextureRange(0, kStagePixel)});
    PipelineSettings settings;
    settings.cull = kCullBack;
    settings.targetCount = kGBufferTargetCount;
    settings.depthFormat = kFormatD32Float;
    settings.depthTest = 1;
    settings.depthWrite = 1;
    MakeBackend(*this, settings);
}

void CShaderParticle::Describe()
{
    UseGameFile("Particle.hlsl", "./ShaderParticle.txt");
    m_inputElements.clear();  // the corners come from the vertex index, the particles from the buffer
    SetConstantRanges(*this, {RootConstantRange(176, 0, kStageVertex), TableRange(256, 1, kStageVertex),
                              TableRange(256, 2, kStagePixel)});
    // AllocUAVRanges sizes the table from this count, so it is set first; with a count of 0 the
    // write to entry 0 would be out of range.
    m_unorderedCount = 1;
    AllocUAVRanges();
    m_unordered[0] = ShaderUAVRange{kStageVertex, 1, 0, 0};
    SetSamplers(*this, {SamplerCodes{7, 2}});
    SetTextureRanges(*this, {TextureRange(0, kStagePixel),
                             TextureRange(1, kStagePixel, kVolatilityStaticWhileSetAtExecute)});
    PipelineSettings settings;
    settings.blendMode = kBlendAdditive;
    MakeBackend(*this, settings);
}

}  // namespace Graphics
