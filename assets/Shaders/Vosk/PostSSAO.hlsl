// The ambient-occlusion pass (see Occlusion.hlsli): 1 where nothing occludes a pixel, and over the sky.

#include "../Resources/Shaders/FullScreen.hlsli"
#include "../Resources/Shaders/Vosk/GBuffer.hlsli"

[[vk::push_constant]] cbuffer OcclusionRays : register(b0)
{
    float4 g_rays[3];
};

cbuffer OcclusionFrame : register(b1)
{
    float4 g_fog;
    float4 g_fixed;              // the random texture's scale (1/64: it tiles every 64 pixels), 1, 1, the depth bias
    float2 g_occlusionTuning;    // screen radius, strength
    float2 g_viewportSize;       // pixels
    float2 g_depthRatio;         // far / near, 1 - far / near
};

Texture2D<uint> g_normalXY : register(t0);
Texture2D<float> g_depth : register(t1);
Texture2D g_randomNormals : register(t2);
Texture2D<uint> g_normalZW : register(t3);
SamplerState g_nearest : register(s0);
SamplerState g_clampSampler : register(s1);

#include "../Resources/Shaders/Vosk/GBufferTexels.hlsli"

#include "../Resources/Shaders/Vosk/Occlusion.hlsli"

FullScreenVertex VShader(uint id : SV_VertexID)
{
    return FullScreenCorner(id);
}

float PShader(FullScreenVertex input) : SV_Target
{
    float result = 1.0;
    // The sky is not occluded; a loop that no pixel of a group enters skips the samples for all of them.
    [loop]
    for (int surface = 0; surface < 1 && OcclusionDepth(input.uv) < 1.0; ++surface)
    {
        result = Occlusion(input.uv, input.position.xy, g_fixed.w);
    }
    return result;
}
