// Halving (or more) a picture: four filtered taps around the pixel's centre, pulled toward it by CENTER_BIAS so the
// taps stay inside the source texels that cover the pixel.

#include "../Resources/Shaders/FullScreen.hlsli"

[[vk::push_constant]] cbuffer DownSampleStep : register(b0)
{
    float2 g_texel;  // the target's texel
};

Texture2D g_picture : register(t0);
SamplerState g_sampler : register(s0);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    const float2 reach = g_texel * (0.25 - CENTER_BIAS * 0.25);
    float4 sum = g_picture.SampleLevel(g_sampler, input.uv + float2(-reach.x, -reach.y), 0);
    sum += g_picture.SampleLevel(g_sampler, input.uv + float2(reach.x, -reach.y), 0);
    sum += g_picture.SampleLevel(g_sampler, input.uv + float2(-reach.x, reach.y), 0);
    sum += g_picture.SampleLevel(g_sampler, input.uv + float2(reach.x, reach.y), 0);
    return sum * 0.25;
}
