/*
 * Describes three sky shaders that share one opaque pipeline and differ in their source, vertex
 * layout or root constants. The sun and the moon go through one helper, while the stars carry an
 * extra float per vertex. Each Describe picks its source, fills the input list and the ranges, and
 * ends with MakeBackend, which reads what was filled.
 */
#include "graphics/shader_sky.h"

#include "graphics/shader_tables.h"

namespace Graphics {

namespace {

// One float target over the D32 depth buffer, neither tested nor written, opaque.
PipelineSettings SkyPipeline()
{
    // The defaults already switch depth test and write off but name a D24 format, so the depth
    // format alone is replaced.
    PipelineSettings settings;
    settings.depthFormat = kFormatD32Float;
    return settings;
}

// The sun and the moon: a textured quad, its world-view-projection and its colour.
void DescribeBillboard(CShaderInstance& shader)
{
    shader.m_inputElements = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0},
                              {"TEXCOORD", 0, kFormatR32G32Float, 0, 12, kInputPerVertex, 0}};
    SetConstantRanges(shader, {RootConstantRange(64, 0, kStageVertex), RootConstantRange(16, 1, kStagePixel)});
    SetSamplers(shader, {SamplerCodes{7, 2}});
    SetTextureRanges(shader, {TextureRange(0, kStagePixel)});
    MakeBackend(shader, SkyPipeline());
}

}  // namespace

void CShaderStars::Describe()
{
    UseGameFile("Stars.hlsl", "./ShaderStars.txt");
    // The cutoff follows the 12 bytes of position and 8 of coordinates, so the attributes end at
    // byte 24.
    m_inputElements = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0},
                       {"TEXCOORD", 0, kFormatR32G32Float, 0, 12, kInputPerVertex, 0},
                       {"CUTOFF", 0, kFormatR32Float, 0, 20, kInputPerVertex, 0}};
    SetConstantRanges(*this, {RootConstantRange(64, 0, kStageVertex), RootConstantRange(8, 1, kStagePixel)});
    SetSamplers(*this, {SamplerCodes{7, 2}});
    SetTextureRanges(*this, {TextureRange(0, kStagePixel)});
    MakeBackend(*this, SkyPipeline());
}

void CShaderSun::Describe()
{
    UseGameFile("Sun.hlsl", "./ShaderSun.txt");
    DescribeBillboard(*this);
}

void CShaderMoon::Describe()
{
    UseGameFile("Moon.hlsl", "./MoonBillboard.txt");
    DescribeBillboard(*this);
}

}  // namespace Graphics
