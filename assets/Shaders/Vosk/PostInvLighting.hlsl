// The lighting of the head-up display's item previews: a fixed light over the preview's G-buffer, and a clear
// background where nothing was drawn, so the preview lies over the panel behind it. With BRIGHT_PIXELS a pixel
// brighter than the bloom's threshold marks a word that the bloom's draws are conditioned on (see BrightPixels.hlsli).

#include "../Resources/Shaders/FullScreen.hlsli"

Texture2D g_albedo : register(t0);
Texture2D g_emissive : register(t1);
Texture2D<uint> g_normalXY : register(t2);
Texture2D<float> g_depth : register(t3);
Texture2D<uint> g_normalZW : register(t4);
SamplerState g_sampler : register(s0);

#include "../Resources/Shaders/Vosk/BrightPixels.hlsli"
#include "../Resources/Shaders/Vosk/GBufferTexels.hlsli"

static const float3 kLight = float3(-0.4, 0.6, -0.7);

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float4 PShader(FullScreenVertex input) : SV_Target
{
    if (g_depth.Sample(g_sampler, input.uv) >= 1.0)
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    const float3 albedo = g_albedo.Sample(g_sampler, input.uv).rgb;
    const float3 emissive = g_emissive.Sample(g_sampler, input.uv).rgb;
    const float3 normal = normalize(GBufferNormal(int2(input.position.xy)));
    const float light = 0.65 + 0.5 * saturate(dot(normal, normalize(kLight)));
    const float3 colour = albedo * light + emissive;
    MarkIfBright(colour);
    return float4(colour, 1.0);
}
